// Where -o and --png-dir write: a regular file is replaced only once it is complete; standard
// output, a device and a FIFO are written in place and stay what they are.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "run_compose.h"

namespace {

// Runs `script` in bash with the tool's path in $C and the arguments in "$@".
ComposeRun run_shell(const QString& script, const QStringList& args = {}) {
    QProcess process;
    process.start("bash", QStringList{"-c", "C=\"$0\"; " + script, PLENVOR_COMPOSE} + args);
    process.waitForFinished(60'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString small_invoice(const QTemporaryDir& dir) {
    QImage img(600, 400, QImage::Format_RGB888);
    img.fill(qRgb(200, 30, 30));
    const QString path = dir.filePath("发票.png");
    EXPECT_TRUE(img.save(path));
    return path;
}

mode_t kind_of(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
}

bool is_pdf(const QByteArray& data) {
    return data.startsWith("%PDF-") && data.trimmed().endsWith("%%EOF");
}

TEST(OutputTargets, StandardOutputTakesThePdf) {
    QTemporaryDir dir;
    const QString invoice = small_invoice(dir);
    for (const char* target : {"-", "/dev/stdout"}) {
        QProcess process;
        process.start(PLENVOR_COMPOSE, {"invoice", "-o", target, invoice});
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0) << target;
        EXPECT_TRUE(is_pdf(process.readAllStandardOutput())) << target;
    }
    // Standard output redirected to a file: /dev/stdout then leads to a regular file, which is
    // written through the link, not replaced by a rename next to /dev/stdout.
    const QString file = dir.filePath("redirected.pdf");
    const ComposeRun run =
        run_shell("\"$C\" invoice -o /dev/stdout \"$1\" > \"$2\"", {invoice, file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(is_pdf(out.readAll()));
    EXPECT_EQ(kind_of("/dev/stdout"), mode_t(S_IFLNK));
}

// A FIFO given to -o, or as a page of --png-dir, gets the bytes and stays a FIFO.
TEST(OutputTargets, AFifoIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString invoice = small_invoice(dir);
    const QString fifo = dir.filePath("管道.pdf"), copy = dir.filePath("copy");
    const QString pages = dir.filePath("pages");
    ASSERT_TRUE(QDir().mkpath(pages));
    const QString page_fifo = pages + "/page-001.png";
    for (const QString& f : {fifo, page_fifo})
        ASSERT_EQ(::mkfifo(QFile::encodeName(f).constData(), 0644), 0);

    ComposeRun run =
        run_shell("cat \"$1\" > \"$2\" & \"$C\" invoice -o \"$1\" \"$3\"; s=$?; wait; exit $s",
                  {fifo, copy, invoice});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(kind_of(fifo), mode_t(S_IFIFO));
    QFile pdf(copy);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(is_pdf(pdf.readAll()));

    run = run_shell(
        "cat \"$1\" > \"$2\" & \"$C\" invoice --mode single --png-dir \"$3\" \"$4\"; s=$?; wait; "
        "exit $s",
        {page_fifo, copy, pages, invoice});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(kind_of(page_fifo), mode_t(S_IFIFO));
    EXPECT_FALSE(QImage(copy, "png").isNull());
    EXPECT_EQ(QDir(pages).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot),
              QStringList{"page-001.png"});
}

// A private device node like /dev/null (the real one is never risked): written to, and still a
// device afterwards. Making one needs the right to, as root has.
TEST(OutputTargets, ADeviceIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString invoice = small_invoice(dir);
    const QString device = dir.filePath("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no right to make a device node here";
    const ComposeRun run = run_compose({"invoice", "-o", device, invoice});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(kind_of(device), mode_t(S_IFCHR));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"null", "发票.png"}));
}

// Under a file-size limit the write fails, not the process: the reason is given and nothing is
// left behind, the file that was there kept.
TEST(OutputTargets, AFileSizeLimitIsReportedAndLeavesNothing) {
    QTemporaryDir dir;
    QImage img(3000, 2000, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 7, y * 3, x ^ y));
    const QString invoice = dir.filePath("发票.png");
    ASSERT_TRUE(img.save(invoice));
    const QString pdf = dir.filePath("已有.pdf");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    const QStringList outputs[] = {{"-o", pdf}, {"--png-dir", dir.filePath("pages")}};
    for (const QStringList& output : outputs) {
        const ComposeRun run = run_shell("ulimit -f 100; exec \"$C\" \"$@\"",
                                         QStringList{"invoice"} + output + QStringList{invoice});
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("文件大小超过限制")) << run.err.toStdString();
    }
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the old file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"发票.png", "已有.pdf"}));
    EXPECT_TRUE(QDir(dir.filePath("pages")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

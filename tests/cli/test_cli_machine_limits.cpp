// plenvor-compose on a machine that runs out: of memory (an address-space limit) and of disk (a
// file-size limit). Either way it must end with status 1, say why, and leave no output behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <system_error>

#include "run_compose.h"

namespace {

// Runs plenvor-compose through `wrapper` (a command line that ends by running "$@").
ComposeRun run_limited(const QString& wrapper, const QStringList& args) {
    QProcess process;
    process.start("bash", QStringList{"-c", wrapper, "bash", PLENVOR_COMPOSE} + args);
    process.waitForFinished(120'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A 6000 x 4500 photo: 81 MB decoded, more again once turned. As a JPEG, or as a PNG, whose
// decoder runs out at other steps.
QString big_photo(const QTemporaryDir& dir, const char* suffix = "jpg") {
    QImage img(6000, 4500, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; ++x) p[x] = uchar(x / 7 + y / 5);
    }
    const QString path = dir.filePath(QStringLiteral("大照片.") + suffix);
    EXPECT_TRUE(img.save(path, nullptr, 60));
    return path;
}

TEST(MachineLimits, OutOfMemoryEndsWithTheReasonAndNoOutput) {
#ifdef PLENVOR_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#endif
    QTemporaryDir dir;
    const QString photo = big_photo(dir), png = big_photo(dir, "png");
    const QString pdf = dir.filePath("out.pdf"), pages = dir.filePath("pages");
    const QStringList commands[] = {
        {"invoice", "--turn", "left", "-o", pdf, photo},
        {"invoice", "--turn", "left", "-o", pdf, png},
        {"id", "--angle", "1=3", "--watermark", "样本", "-o", pdf, photo},
        {"ticket", "--mode", "four", "--png-dir", pages, photo, photo, photo},
    };
    // From a limit where the program barely starts to one where every command completes, so
    // that memory runs out at every step of the way in turn, opening the file among them: every
    // refusal is the memory message, never a library's bare "std::bad_alloc".
    for (const QStringList& args : commands) {
        int refused = 0;
        for (int mb = 150; mb <= 400; mb += 10) {
            QFile::remove(pdf);
            QDir(pages).removeRecursively();
            const ComposeRun run = run_limited(
                QStringLiteral("exec prlimit --as=%1 \"$@\"").arg(qint64(mb) << 20), args);
            const std::string what = args[0].toStdString() + " at " + std::to_string(mb) +
                                     " MB: " + run.err.toStdString();
            const bool wrote = QFile::exists(pdf) || QDir(pages).exists("page-001.png");
            if (run.status == 0) {
                EXPECT_TRUE(wrote) << what;
                continue;
            }
            ++refused;
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_TRUE(run.err.contains(QStringLiteral("内存不足，无法完成："))) << what;
            EXPECT_FALSE(wrote) << what;
        }
        EXPECT_GT(refused, 0) << args[0].toStdString() << " never ran out of memory";
    }
}

TEST(MachineLimits, FullDiskSaysWhyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString photo = big_photo(dir);
    const QString pdf = dir.filePath("已有.pdf"), pages = dir.filePath("pages");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    const QString system_text = QString::fromStdString(std::generic_category().message(EFBIG));
    // A limit on the size of written files stands in for a full disk: the write fails with the
    // system's reason as it would with "No space left on device".
    const QString wrapper = QStringLiteral("trap '' XFSZ; exec prlimit --fsize=200000 \"$@\"");
    const QStringList commands[] = {
        {"invoice", "-o", pdf, photo},
        {"invoice", "--png-dir", pages, photo},
    };
    for (const QStringList& args : commands) {
        const ComposeRun run = run_limited(wrapper, args);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(system_text)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("libpng")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("Unknown error")) << run.err.toStdString();
    }
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the old file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"大照片.jpg", "已有.pdf"}));
    EXPECT_TRUE(QDir(pages).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace

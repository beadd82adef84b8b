// plenvor-compose on hostile files: a page that cannot be read is refused, never printed blank,
// and a file that would cost enormous time or memory is refused quickly, saying why.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "hostile_files.h"
#include "run_compose.h"

namespace {

using plenvor::hostile::Case;

QString write_case(const QTemporaryDir& dir, const Case& c) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.data);
    return path;
}

// The largest resident size any finished child of this process reached, in bytes.
qint64 children_peak_bytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// The processor time, user and system, that the finished children of this process have used.
// Unlike the wall clock it does not grow when the test shares a busy machine.
qint64 children_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

TEST(HostileFiles, ABrokenFirstPageIsRefusedNotPrintedBlank) {
    QTemporaryDir dir;
    // The same page, readable: it is drawn, so the refusals below are of the damage alone.
    const QString good = write_case(
        dir, {"good.pdf", plenvor::hostile::pdf_with_page_object(
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents "
                              "4 0 R >>")});
    const QString pages = dir.filePath("pages");
    ASSERT_EQ(run_compose({"invoice", "--mode", "single", "--png-dir", pages, good}).status, 0);
    const QImage page(pages + "/page-001.png");
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 4), qRgb(255, 0, 0));

    const std::map<std::string, QString> wording = {
        {"syntax-in-page.pdf", "对象有语法错误"},
        {"unclosed-array.pdf", "对象有语法错误"},
        {"deep-array.pdf", "对象嵌套过深"},
        {"kids-not-a-reference.pdf", "页面树中有不是页面的对象"},
    };
    for (const Case& c : plenvor::hostile::unreadable_page_pdfs()) {
        const QString out = dir.filePath("out.pdf");
        const ComposeRun run = run_compose({"invoice", "-o", out, write_case(dir, c)});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(run.err.contains("PDF 页面无法读取：" + wording.at(c.name)))
            << c.name << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
}

// Each within 5 s and 1 GB, refused with the limit that tripped.
TEST(HostileFiles, PdfBombsAreRefusedWithinTheBudget) {
    QTemporaryDir dir;
    const std::map<std::string, QString> reason = {
        {"forms-40-deep-twice.pdf", "秒内未能绘制完成"},
        {"jpx-40000.pdf", "JPX 图片为 40000 × 40000 像素"},
        {"clips-100-nested.pdf", "需要的内存超过"},
        {"groups-60-nested.pdf", "需要的内存超过"},
        {"inline-image-20000.pdf", "需要的内存超过"},
        {"jbig2-100000.pdf", "需要的内存超过"},
    };
    for (const Case& c : plenvor::hostile::pdf_bombs()) {
        const QString out = dir.filePath("out.pdf");
        QElapsedTimer clock;
        clock.start();
        const ComposeRun run = run_compose({"invoice", "-o", out, write_case(dir, c)});
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(reason.at(c.name))) << c.name << ": " << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.name;
#ifndef PLENVOR_SANITIZED  // several times slower and larger there
        EXPECT_LT(ms, 5000) << c.name;
#endif
    }
#ifndef PLENVOR_SANITIZED
    EXPECT_LT(children_peak_bytes(), qint64(1) << 30);
#endif
}

// Just under the pixel limit: drawn within 1 GB and 5 s of processor time where the decode
// fits, else refused from the header with the memory it would take. Processor time, because
// a 13000 x 13000 page takes seconds of wall time more when the suite runs on a loaded machine.
TEST(HostileFiles, LargeImagesAreDrawnOrRefusedWithinTheBudget) {
    QTemporaryDir dir;
    const std::map<std::string, int> status = {
        {"rgba16-13000.tiff", 1}, {"rgb8-13000.tiff", 0}, {"rgb8-13000.png", 0}};
    for (const Case& c : plenvor::hostile::large_images()) {
        const QString pages = dir.filePath("pages");
        const qint64 cpu_before = children_cpu_ms();
        const ComposeRun run = run_compose({"invoice", "--png-dir", pages, write_case(dir, c)});
        const qint64 ms = children_cpu_ms() - cpu_before;
        EXPECT_EQ(run.status, status.at(c.name)) << c.name << ": " << run.err.toStdString();
        if (run.status == 1) {
            EXPECT_TRUE(run.err.contains("解码需要")) << c.name << ": " << run.err.toStdString();
        }
#ifndef PLENVOR_SANITIZED
        EXPECT_LT(ms, 5000) << c.name;
#endif
    }
#ifndef PLENVOR_SANITIZED
    EXPECT_LT(children_peak_bytes(), qint64(1) << 30);
#endif
}

}  // namespace

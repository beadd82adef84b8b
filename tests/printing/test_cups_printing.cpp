// Printing through a real CUPS scheduler. Run only under scripts/with-private-cupsd.sh, which
// starts the scheduler with the queues "测试打印机" (raw, the default unless --no-default) and
// "Office_Mono" (A4 with 5 mm / 4 mm margins) and a backend that stores every job.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <chrono>

#include "core/geometry.h"
#include "core/image_ops.h"
#include "printing/cups_spooler.h"
#include "printing/print_flow.h"

using namespace plenvor;

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kDefaultQueue = QStringLiteral("测试打印机");
const QString kMarginQueue = QStringLiteral("Office_Mono");

struct Job {
    int id = 0;
    QString title;
    QString printer;
    QString options;  // the job's options as the backend received them
    QString data;     // path of the document as the backend received it
};

QString jobs_dir() { return qEnvironmentVariable("PLENVOR_CUPS_JOBS"); }

std::vector<int> finished_job_ids() {
    std::vector<int> ids;
    for (const QString& f : QDir(jobs_dir()).entryList({"*.done"}, QDir::Files)) {
        ids.push_back(f.section('.', 0, 0).toInt());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString read_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Waits until `count` jobs beyond `before` have gone through the backend, in job order.
std::vector<Job> wait_for_jobs(size_t before, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<int> ids = finished_job_ids();
    while (ids.size() < before + count && std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(50);
        ids = finished_job_ids();
    }
    std::vector<Job> jobs;
    for (size_t i = before; i < ids.size(); ++i) {
        const QString base = jobs_dir() + "/" + QString::number(ids[i]);
        jobs.push_back({ids[i], read_text(base + ".title"), read_text(base + ".printer"),
                        read_text(base + ".options"), base + ".data"});
    }
    return jobs;
}

// The job's one page rendered at a low resolution.
QImage render(const Job& job, int dpi = 20) {
    const QString out = QDir(qEnvironmentVariable("PLENVOR_CUPS_DIR"))
                            .filePath(QStringLiteral("render-%1").arg(job.id));
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-singlefile", "-png", job.data, out});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QImage(out + ".png").convertToFormat(QImage::Format_RGB888);
}

// The job's page at 300 dpi by Ghostscript, which puts an image's edges where they fall
// (pdftoppm draws an image one pixel wider and taller than it is).
QImage render_300_dpi(const Job& job) {
    const QString out = QDir(qEnvironmentVariable("PLENVOR_CUPS_DIR"))
                            .filePath(QStringLiteral("render-%1-300.png").arg(job.id));
    QProcess p;
    p.start("gs", {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r300",
                   "-sOutputFile=" + out, job.data});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(out).convertToFormat(QImage::Format_RGB888);
}

// A4 page image with a coloured band across the top half and a black box at the bottom left,
// so that orientation, position and colour all show in the printout.
QImage test_page(QColor band) {
    QImage page = a4_blank();
    QPainter p(&page);
    p.fillRect(0, 0, A4W, A4H / 2, band);
    p.fillRect(200, A4H - 900, 700, 700, Qt::black);
    p.end();
    return page;
}

// A white A4 page image with two black 100 px squares 400 px in from the top-left and the
// bottom-right corner: their outer edges are 400 px in from each side of the page.
QImage marked_page() {
    QImage page = a4_blank();
    QPainter p(&page);
    p.fillRect(400, 400, 100, 100, Qt::black);
    p.fillRect(A4W - 500, A4H - 500, 100, 100, Qt::black);
    p.end();
    return page;
}

// The edges of the dark pixels' bounding box, in pixels; right and bottom just past the last.
struct Edges {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Edges dark_edges(const QImage& img) {
    Edges e{img.width(), img.height(), 0, 0};
    for (int y = 0; y < img.height(); ++y) {
        const uchar* p = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x, p += 3) {
            if (p[0] + p[1] + p[2] >= 3 * 128) continue;
            e = {std::min(e.left, x), std::min(e.top, y), std::max(e.right, x + 1),
                 std::max(e.bottom, y + 1)};
        }
    }
    return e;
}

// Mean absolute channel difference between two images of the same size.
double mean_difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i) sum += std::abs(pa[i] - pb[i]);
    }
    return sum / (a.width() * a.height() * 3.0);
}

class CupsPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(jobs_dir().isEmpty()) << "run under scripts/with-private-cupsd.sh";
        before = finished_job_ids().size();
    }
    printing::CupsSpooler spooler;
    size_t before = 0;
};

TEST_F(CupsPrinting, ListsTheDefaultFirst) {
    EXPECT_EQ(get_printers(spooler), (QStringList{kDefaultQueue, kMarginQueue}));
    EXPECT_EQ(spooler.default_printer(), kDefaultQueue.toStdString());
}

TEST_F(CupsPrinting, PrintableAreaIsDefaultPaperLessMargins) {
    // A raw queue reports no paper: A4 without margins.
    EXPECT_EQ(spooler.open(kDefaultQueue.toStdString())->printable_area(),
              (printing::Size{2480, 3507}));
    // A4 less 5 mm left and right and 4 mm top and bottom.
    EXPECT_EQ(spooler.open(kMarginQueue.toStdString())->printable_area(),
              (printing::Size{2362, 3413}));
}

TEST_F(CupsPrinting, TwoPagesThreeCopiesArriveAsSixJobsInPageOrder) {
    const PageList pages{test_page(Qt::red), test_page(Qt::blue)};
    const FlowMessage msg = do_print(pages, {"", "color", 3}, "发票", spooler);
    EXPECT_EQ(msg.text, "发票打印任务已发送（共 2 页）。");

    const std::vector<Job> jobs = wait_for_jobs(before, 6);
    ASSERT_EQ(jobs.size(), 6u);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].title, "Plenvor v2.0");
        EXPECT_EQ(jobs[i].printer, kDefaultQueue);
        const QImage printed = render(jobs[i]);
        ASSERT_FALSE(printed.isNull());
        // A4 at 20 dpi, the page image filling it: the right page, upright, in colour.
        EXPECT_NEAR(printed.width(), 165, 1);
        EXPECT_NEAR(printed.height(), 234, 1);
        const QImage& expected_page = pages[i < 3 ? 0 : 1];
        const QImage expected =
            expected_page.scaled(printed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(mean_difference(printed, expected), 6.0);
    }
}

TEST_F(CupsPrinting, MonoJobsAreGreyAndPlacedInsideTheMargins) {
    win_print(test_page(Qt::red), kMarginQueue, "mono", 1, printing::Scaling::kFit, spooler);
    const std::vector<Job> jobs = wait_for_jobs(before, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "Plenvor v2.0");
    EXPECT_EQ(jobs[0].printer, kMarginQueue);
    const QImage printed = render(jobs[0], 50);
    ASSERT_FALSE(printed.isNull());
    int max_spread = 0;
    for (int y = 0; y < printed.height(); ++y) {
        const uchar* p = printed.constScanLine(y);
        for (int x = 0; x < printed.width(); ++x, p += 3) {
            max_spread = std::max({max_spread, std::abs(p[0] - p[1]), std::abs(p[1] - p[2])});
        }
    }
    EXPECT_LE(max_spread, 3);
    // Red 255 becomes grey 76. At 50 dpi the 5 mm margin is 9.8 px, and the image starts at
    // dy = 36 px of 300 dpi below the 4 mm top margin: the top-left corner stays white.
    const int grey = qRed(printed.pixel(printed.width() / 2, printed.height() / 4));
    EXPECT_NEAR(grey, 76, 4);
    EXPECT_GT(qRed(printed.pixel(3, printed.height() / 4)), 250);
    EXPECT_GT(qRed(printed.pixel(printed.width() / 2, 3)), 250);
    EXPECT_NEAR(qRed(printed.pixel(14, printed.height() / 4)), 76, 4);
}

TEST_F(CupsPrinting, ActualSizeCoversTheSheetWhereTheFitKeepsInsideTheMargins) {
    PrintSettings pv{kMarginQueue, "color", 1};
    do_print(PageList{marked_page()}, pv, "证件", spooler);
    pv.actual_size = true;
    do_print(PageList{marked_page()}, pv, "证件", spooler);
    const std::vector<Job> jobs = wait_for_jobs(before, 2);
    ASSERT_EQ(jobs.size(), 2u);
    const struct {
        const char* what;
        const Job& job;
        bool asks_no_scaling;
        double left, top, right, bottom;  // where the marks' outer edges belong, 300 dpi pixels
    } cases[] = {
        // Fitted into 2362 x 3413 inside the 5 mm / 4 mm margins (59.06 / 47.24 px): scaled by
        // 2362 / 2480 across and 3340 / 3507 down, 36 px below the top margin.
        {"fit", jobs[0], false, 59.06 + 400 * 2362 / 2480.0, 47.24 + 36 + 400 * 3340 / 3507.0,
         59.06 + 2080 * 2362 / 2480.0, 47.24 + 36 + 3107 * 3340 / 3507.0},
        // 1:1 from the sheet's corner, the image 595.2 x 841.68 pt.
        {"actual size", jobs[1], true, 400, 400, A4W - 400, A4H - 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.job.options.contains("print-scaling=none"), c.asks_no_scaling);
        EXPECT_EQ(c.job.options.contains("nofit-to-page"), c.asks_no_scaling);
        const QImage printed = render_300_dpi(c.job);
        ASSERT_FALSE(printed.isNull());
        EXPECT_EQ(printed.size(), QSize(2480, 3508));  // the queue's A4 page at 300 dpi
        const Edges e = dark_edges(printed);
        EXPECT_NEAR(e.left, c.left, 0.5);
        EXPECT_NEAR(e.top, c.top, 0.5);
        EXPECT_NEAR(e.right, c.right, 0.5);
        EXPECT_NEAR(e.bottom, c.bottom, 0.5);
    }
}

TEST_F(CupsPrinting, UnknownPrinterIsNamedAndNothingIsSent) {
    const FlowMessage msg = do_print_safe([] { return PageList{a4_blank()}; },
                                          {"没有这台打印机", "color", 1}, "证件", spooler);
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_TRUE(msg.text.contains("没有这台打印机")) << msg.text.toStdString();
    // Jobs go through the backend in order: once a page sent afterwards is through, anything
    // the refused print had sent would be through as well.
    win_print(a4_blank(), kDefaultQueue, "color", 1, printing::Scaling::kFit, spooler);
    const std::vector<Job> jobs = wait_for_jobs(before, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(finished_job_ids().size(), before + 1);
}

// Run by the wrapper with --no-default only.
TEST(CupsNoDefault, EmptyPrinterWithoutDefaultIsRefused) {
    printing::CupsSpooler spooler;
    EXPECT_EQ(spooler.default_printer(), "");
    QStringList listed = get_printers(spooler);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{kMarginQueue, kDefaultQueue}));
    const FlowMessage msg =
        do_print_safe([] { return PageList{a4_blank()}; }, {"", "color", 1}, "发票", spooler);
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_EQ(msg.text, "未找到默认打印机，请检查打印机连接。");
}

}  // namespace

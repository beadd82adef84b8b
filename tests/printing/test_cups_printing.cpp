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
    QString data;  // path of the document as the backend received it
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
        jobs.push_back(
            {ids[i], read_text(base + ".title"), read_text(base + ".printer"), base + ".data"});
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
    win_print(test_page(Qt::red), kMarginQueue, "mono", 1, spooler);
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

TEST_F(CupsPrinting, UnknownPrinterIsNamedAndNothingIsSent) {
    const FlowMessage msg = do_print_safe([] { return PageList{a4_blank()}; },
                                          {"没有这台打印机", "color", 1}, "证件", spooler);
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_TRUE(msg.text.contains("没有这台打印机")) << msg.text.toStdString();
    // Jobs go through the backend in order: once a page sent afterwards is through, anything
    // the refused print had sent would be through as well.
    win_print(a4_blank(), kDefaultQueue, "color", 1, spooler);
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

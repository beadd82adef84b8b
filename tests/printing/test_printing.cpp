#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <stdexcept>

#include "core/errors.h"
#include "printing/fake_spooler.h"
#include "printing/pdf_page.h"
#include "printing/print_flow.h"
#include "printing/print_job.h"

using namespace plenvor;

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
using printing::DeviceRect;
using printing::FakeSpooler;

namespace {

// A small two-colour page: left half `left`, right half blue, so grey and colour differ.
QImage page_image(QRgb left, int w = 40, int h = 60) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(qRgb(0, 0, 255));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, left);
    }
    return img;
}

std::vector<std::string> names(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

struct PlacementCase {
    int iw, ih, pw, ph;
    DeviceRect expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.iw << "x" << c.ih << " on " << c.pw << "x" << c.ph;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, ScalesByOneFactorAndCentresWithTruncation) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(printing::place_image(c.iw, c.ih, c.pw, c.ph), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        // enlarged on a 600 dpi printer: the worked example
        PlacementCase{2480, 3507, 4760, 6814, {0, 41, 4760, 6731}},
        // 2480 * (624 / 2480.0) is 623.99..., cut to 623; the lost pixel is not a margin
        PlacementCase{2480, 3507, 624, 10000, {0, 4559, 623, 882}},
        // shrunk, height decides
        PlacementCase{2480, 3507, 1240, 1753, {0, 0, 1239, 1753}},
        // odd leftover: the extra pixel goes below, then to the right
        PlacementCase{100, 100, 101, 300, {0, 99, 101, 101}},
        PlacementCase{100, 300, 301, 300, {100, 0, 100, 300}},
        // the A4 printable area of a queue with 5 mm / 4 mm margins at 300 dpi
        PlacementCase{2480, 3507, 2362, 3413, {0, 36, 2362, 3340}}));

struct ActualSizeCase {
    const char* what;
    int iw, ih;
    printing::Sheet sheet;
    DeviceRect expected;
};

void PrintTo(const ActualSizeCase& c, std::ostream* os) { *os << c.what; }

class ActualSizeTest : public ::testing::TestWithParam<ActualSizeCase> {};

TEST_P(ActualSizeTest, KeepsThreeHundredDpiAndCentresOnTheSheet) {
    const ActualSizeCase& c = GetParam();
    EXPECT_EQ(printing::place_actual_size(c.iw, c.ih, c.sheet), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActualSizeTest,
    ::testing::Values(
        // 4.2 mm margins are 99 px at 600 dpi; the page covers the sheet, the odd pixel of
        // height left below
        ActualSizeCase{"A4 at 600 dpi, 4.2 mm margins",
                       2480,
                       3507,
                       {{4960, 7015}, {99, 99}, 600, 600},
                       {-99, -99, 4960, 7014}},
        // 70 px to spare across, 207 px too tall: 35 px each side, 104 above and 103 below
        ActualSizeCase{"Letter at 300 dpi, quarter-inch margins",
                       2480,
                       3507,
                       {{2550, 3300}, {75, 75}, 300, 300},
                       {35 - 75, -104 - 75, 2480, 3507}},
        ActualSizeCase{"A4 at 300 dpi, no margins",
                       2480,
                       3507,
                       {{2480, 3507}, {0, 0}, 300, 300},
                       {0, 0, 2480, 3507}},
        // 3507 * 720 / 300 is 8416.8, cut to 8416
        ActualSizeCase{"360 x 720 dpi",
                       2480,
                       3507,
                       {{2976, 8418}, {59, 119}, 360, 720},
                       {-59, 1 - 119, 2976, 8416}},
        // an 85.5 x 53.9 mm card (1009 x 636 at 300 dpi) keeps its millimetres at 600 dpi
        ActualSizeCase{"card at 600 dpi",
                       1009,
                       636,
                       {{4960, 7015}, {99, 99}, 600, 600},
                       {1471 - 99, 2871 - 99, 2018, 1272}},
        // a side that would vanish keeps one pixel
        ActualSizeCase{"sliver at 72 dpi", 3, 3, {{595, 842}, {0, 0}, 72, 72}, {297, 420, 1, 1}}));

struct OrderCase {
    const char* what;
    std::vector<std::string> found;
    std::string default_name;
    std::vector<std::string> expected;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.what; }

class OrderPrintersTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderPrintersTest, DedupesAndPutsDefaultFirst) {
    const OrderCase& c = GetParam();
    EXPECT_EQ(printing::order_printers(c.found, c.default_name), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderPrintersTest,
    ::testing::Values(OrderCase{"duplicate kept at first position",
                                names({"A", "B", "A", "C", "B"}), "", names({"A", "B", "C"})},
                      OrderCase{"default moved to the front", names({"A", "B", "C"}), "C",
                                names({"C", "A", "B"})},
                      OrderCase{"duplicated default moved once", names({"A", "C", "B", "C"}), "C",
                                names({"C", "A", "B"})},
                      OrderCase{"unlisted default inserted", names({"A", "B"}), "测试打印机",
                                names({"测试打印机", "A", "B"})},
                      OrderCase{"nothing listed, default exists", {}, "D", names({"D"})},
                      OrderCase{"nothing at all", {}, "", {}},
                      OrderCase{"exact comparison, case counts", names({"a", "A"}), "A",
                                names({"A", "a"})}));

TEST(PrinterPanels, ChoicesAndSelection) {
    const QStringList found{"HP", "测试打印机", "PDF"};
    // Before discovery every panel shows the placeholder; an explicit list is taken as it is.
    EXPECT_EQ(panel_choices(std::nullopt, std::nullopt), QStringList{kLoadingPrinters});
    EXPECT_EQ(panel_choices(std::nullopt, QStringList{}), QStringList{kLoadingPrinters});
    EXPECT_EQ(panel_choices(std::nullopt, found), found);
    EXPECT_EQ(panel_choices(QStringList{}, found), QStringList{});

    const ComboFill with_default = combo_fill(found, "测试打印机");
    EXPECT_TRUE(with_default.replace);
    EXPECT_EQ(with_default.choices, found);
    EXPECT_EQ(with_default.selected, 1);
    EXPECT_EQ(combo_fill(found, "").selected, 0);
    EXPECT_EQ(combo_fill(found, "Gone").selected, 0);
    EXPECT_FALSE(combo_fill({}, "Gone").replace);  // nothing found: the placeholder stays
}

TEST(GetPrinters, AsksTheSpoolerAndOrders) {
    FakeSpooler spooler;
    spooler.names = names({"Office", "测试打印机", "Office"});
    spooler.default_name = "测试打印机";
    EXPECT_EQ(get_printers(spooler), (QStringList{"测试打印机", "Office"}));
    EXPECT_EQ(default_printer(spooler), "测试打印机");
}

class PrintFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        spooler.names = names({"Office", "测试打印机"});
        spooler.default_name = "测试打印机";
    }
    FlowMessage print(const PageList& pages, const PrintSettings& pv) {
        return do_print_safe([&] { return pages; }, pv, "发票", spooler);
    }
    FakeSpooler spooler;
};

TEST_F(PrintFlowTest, EveryPageGetsAllItsCopiesBeforeTheNext) {
    const FlowMessage msg =
        print({page_image(qRgb(255, 0, 0)), page_image(qRgb(0, 255, 0))}, {"Office", "color", 3});
    EXPECT_EQ(msg.icon, FlowMessage::Information);
    EXPECT_EQ(msg.title, "成功");
    EXPECT_EQ(msg.text, "发票打印任务已发送（共 2 页）。");
    const std::vector<std::string> expected_docs{"Office|Plenvor v2.0|0", "Office|Plenvor v2.0|0",
                                                 "Office|Plenvor v2.0|0", "Office|Plenvor v2.0|1",
                                                 "Office|Plenvor v2.0|1", "Office|Plenvor v2.0|1"};
    EXPECT_EQ(spooler.documents, expected_docs);
    // The printer is opened and the image prepared once per page, not per copy.
    const std::vector<std::string> page_calls{"open Office",      "prepare",
                                              "doc Plenvor v2.0", "doc Plenvor v2.0",
                                              "doc Plenvor v2.0", "close Office"};
    std::vector<std::string> expected_log = page_calls;
    expected_log.insert(expected_log.end(), page_calls.begin(), page_calls.end());
    EXPECT_EQ(spooler.log, expected_log);
    ASSERT_EQ(spooler.pages.size(), 2u);
    EXPECT_EQ(spooler.pages[0].at, printing::place_image(40, 60, 4760, 6814));
    EXPECT_EQ(spooler.pages[0].scaling, printing::Scaling::kFit);
}

TEST_F(PrintFlowTest, ActualSizeIsPlacedOnTheSheetAndToldToTheSpooler) {
    PrintSettings pv{"Office", "color", 2};
    pv.actual_size = true;
    ASSERT_EQ(print({page_image(qRgb(0, 0, 0))}, pv).icon, FlowMessage::Information);
    ASSERT_EQ(spooler.pages.size(), 1u);
    // 40 x 60 at 300 dpi is 80 x 120 on the 600 dpi sheet of 4960 x 7015, printable from (100, 100)
    EXPECT_EQ(spooler.pages[0].at, (DeviceRect{2440 - 100, 3447 - 100, 80, 120}));
    EXPECT_EQ(spooler.pages[0].scaling, printing::Scaling::kActualSize);
    EXPECT_EQ(spooler.documents.size(), 2u);

    // A printer that does not report its sheet cannot print at actual size.
    spooler.sheet = {};
    const FlowMessage msg = print({page_image(qRgb(0, 0, 0))}, pv);
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_TRUE(msg.text.contains("无法按实际尺寸打印")) << msg.text.toStdString();
    EXPECT_EQ(spooler.documents.size(), 2u);
    EXPECT_EQ(spooler.log.back(), "close Office");
}

TEST_F(PrintFlowTest, MonoPrintsGreyAndLeavesThePageAlone) {
    const QImage page = page_image(qRgb(255, 0, 0));
    const QImage before = page.copy();
    ASSERT_EQ(print({page}, {"", "mono", 1}).icon, FlowMessage::Information);
    EXPECT_EQ(page, before);
    const FakeSpooler::Page& sent = spooler.pages.at(0);
    // BT.601: red 255 -> 76, blue 255 -> 29, as three equal channels.
    const int red_px = 0, blue_px = (sent.width - 1) * 3;
    for (int at : {red_px, blue_px}) {
        EXPECT_EQ(sent.rgb[at], sent.rgb[at + 1]);
        EXPECT_EQ(sent.rgb[at], sent.rgb[at + 2]);
    }
    EXPECT_NEAR(sent.rgb[red_px], 76, 1);
    EXPECT_NEAR(sent.rgb[blue_px], 29, 1);

    // Only the exact text "mono" is grey.
    ASSERT_EQ(print({page}, {"", "Mono", 1}).icon, FlowMessage::Information);
    EXPECT_EQ(spooler.pages.at(1).rgb[0], 255);
    EXPECT_EQ(spooler.pages.at(1).rgb[1], 0);
}

TEST_F(PrintFlowTest, EmptyPrinterMeansTheDefault) {
    ASSERT_EQ(print({page_image(qRgb(0, 0, 0))}, {"", "color", 1}).icon, FlowMessage::Information);
    EXPECT_EQ(spooler.documents, std::vector<std::string>{"测试打印机|Plenvor v2.0|0"});
}

struct RefusedCase {
    const char* what;
    std::string default_name;
    PrintSettings pv;
    QString text_part;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

class PrintRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PrintRefusedTest, ShowsPrintErrorAndSendsNothing) {
    const RefusedCase& c = GetParam();
    FakeSpooler spooler;
    spooler.names = names({"Office"});
    spooler.default_name = c.default_name;
    const FlowMessage msg = do_print_safe(
        [] {
            return PageList{page_image(qRgb(1, 2, 3)), page_image(qRgb(4, 5, 6))};
        },
        c.pv, "证件", spooler);
    EXPECT_EQ(msg.icon, FlowMessage::Critical) << c.what;
    EXPECT_EQ(msg.title, "打印错误") << c.what;
    EXPECT_TRUE(msg.text.contains(c.text_part)) << c.what << ": " << msg.text.toStdString();
    EXPECT_TRUE(spooler.log.empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRefusedTest,
    ::testing::Values(
        RefusedCase{
            "no printer, no default", "", {"", "color", 1}, "未找到默认打印机，请检查打印机连接。"},
        RefusedCase{"placeholder left when nothing was found",
                    "Office",
                    {"加载中...", "color", 1},
                    "加载中..."},
        // Zero copies once sent nothing and still reported success.
        RefusedCase{"zero copies", "Office", {"Office", "color", 0}, "1 到 99"},
        RefusedCase{"negative copies", "Office", {"Office", "color", -2}, "1 到 99"},
        RefusedCase{"too many copies", "Office", {"Office", "color", 100}, "1 到 99"}));

TEST_F(PrintFlowTest, CopiesAtTheBoundsAreSent) {
    for (int n : {1, 99}) {
        spooler.documents.clear();
        EXPECT_EQ(print({page_image(qRgb(0, 0, 0))}, {"Office", "color", n}).icon,
                  FlowMessage::Information);
        EXPECT_EQ(spooler.documents.size(), static_cast<size_t>(n));
    }
}

TEST_F(PrintFlowTest, FailureMidJobKeepsWhatWasSentAndReleasesThePrinter) {
    spooler.fail_at_document = 4;  // page 2, copy 2
    const FlowMessage msg =
        print({page_image(qRgb(9, 9, 9)), page_image(qRgb(8, 8, 8))}, {"Office", "color", 3});
    EXPECT_EQ(msg.icon, FlowMessage::Critical);
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_EQ(msg.text, "fake failure");
    EXPECT_EQ(spooler.documents.size(), 4u);
    EXPECT_EQ(spooler.log.back(), "close Office");
}

TEST_F(PrintFlowTest, FailedJobIsAPrintErrorAndStopsThePagesAfterIt) {
    // Job 3 is page 2's first copy: page 2 is sent whole, the look after it finds the failure,
    // and page 3 is never started.
    spooler.failed_job = 3;
    spooler.job_failed_reason = "Paper jam in tray 2";
    const PageList pages{page_image(qRgb(1, 1, 1)), page_image(qRgb(2, 2, 2)),
                         page_image(qRgb(3, 3, 3))};
    const FlowMessage msg = print(pages, {"Office", "color", 2});
    EXPECT_EQ(msg.title, "打印错误");
    EXPECT_EQ(msg.text, "打印机报告错误：Paper jam in tray 2");
    EXPECT_EQ(spooler.documents.size(), 4u);

    // Without the spooler's words the message still names the printer.
    spooler = {};
    spooler.names = names({"Office"});
    spooler.failed_job = 1;
    EXPECT_EQ(print(pages, {"Office", "color", 1}).text,
              "打印机报告错误：打印机“Office”没有打印这份文档");
    EXPECT_EQ(spooler.documents.size(), 1u);

    // Done jobs are asked about once each, not again on every later page.
    spooler = {};
    spooler.names = names({"Office"});
    ASSERT_EQ(print(pages, {"Office", "color", 2}).icon, FlowMessage::Information);
    EXPECT_EQ(spooler.status_queries, 6);
}

TEST(PrintRaster, NoPrinterAtAllIsToldApartFromNoDefault) {
    const QImage page = page_image(qRgb(0, 0, 0));
    for (const bool any_printer : {false, true}) {
        FakeSpooler spooler;
        if (any_printer) spooler.names = names({"Office"});
        try {
            win_print(page, {}, QStringLiteral("color"), 1, printing::Scaling::kFit, spooler);
            ADD_FAILURE() << "printed without a printer";
        } catch (const printing::PrintError& e) {
            EXPECT_STREQ(e.what(),
                         any_printer ? printing::kNoDefaultPrinterText : printing::kNoPrinterText);
        }
        EXPECT_TRUE(spooler.log.empty());
    }
}

TEST_F(PrintFlowTest, GeneratorFailures) {
    const auto run = [&](auto gen) {
        return do_print_safe(gen, PrintSettings{}, "火车票", spooler);
    };
    const FlowMessage refused = run([]() -> PageList { throw UserInputError("请先添加火车票"); });
    EXPECT_EQ(refused.icon, FlowMessage::Warning);
    EXPECT_EQ(refused.title, "提示");
    EXPECT_EQ(refused.text, "请先添加火车票");
    const FlowMessage broken = run([]() -> PageList { throw std::runtime_error("坏了"); });
    EXPECT_EQ(broken.title, "打印错误");
    EXPECT_EQ(broken.text, "坏了");
    EXPECT_TRUE(spooler.log.empty());
}

TEST(PaperSize, PrintableAreaAt300Dpi) {
    EXPECT_EQ(printing::printable_pixels({}), (printing::Size{2480, 3507}));
    // 5 mm left and right, 4 mm top and bottom
    EXPECT_EQ(printing::printable_pixels({21000, 29700, 500, 500, 400, 400}),
              (printing::Size{2362, 3413}));
    EXPECT_EQ(printing::sheet_pixels({21000, 29700, 500, 500, 400, 400}),
              (printing::Sheet{{2480, 3507}, {59, 47}, 300, 300}));
}

// The page's MediaBox and the image's matrix "a 0 0 d e f cm" of a one-page PDF, in points.
struct PdfPage {
    double page_w = 0, page_h = 0, a = 0, d = 0, e = 0, f = 0;
};

PdfPage read_pdf_page(const std::string& pdf) {
    PdfPage p;
    const QString text = QString::fromLatin1(pdf.data(), qsizetype(pdf.size()));
    const QRegularExpression media(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])");
    const QRegularExpression cm(R"(q ([-\d.]+) 0 0 ([-\d.]+) ([-\d.]+) ([-\d.]+) cm /Im0 Do)");
    const QRegularExpressionMatch m = media.match(text), c = cm.match(text);
    if (!m.hasMatch() || !c.hasMatch()) return p;
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), c.captured(1).toDouble(),
            c.captured(2).toDouble(), c.captured(3).toDouble(), c.captured(4).toDouble()};
}

TEST(PaperSize, ActualSizePageIsOnePointPerPointCentredOnTheSheet) {
    const struct {
        const char* what;
        printing::PaperSize paper;
    } cases[] = {
        {"A4 with 5 mm / 4 mm margins", {21000, 29700, 500, 500, 400, 400}},
        {"A4 without margins", {}},
        {"Letter with quarter-inch margins", {21590, 27940, 635, 635, 635, 635}},
    };
    constexpr double kPixel = 72.0 / 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const printing::DeviceRect at =
            printing::place_actual_size(2480, 3507, printing::sheet_pixels(c.paper));
        const PdfPage p = read_pdf_page(printing::one_page_pdf("jpeg", 2480, 3507, c.paper, at));
        EXPECT_NEAR(p.page_w, c.paper.width / 2540.0 * 72, 0.001);
        EXPECT_NEAR(p.page_h, c.paper.length / 2540.0 * 72, 0.001);
        EXPECT_DOUBLE_EQ(p.a, 595.2);  // 2480 * 72 / 300
        EXPECT_DOUBLE_EQ(p.d, 841.68);
        // The margins are not whole pixels, so the centre may miss by less than one.
        EXPECT_NEAR(p.e + p.a / 2, p.page_w / 2, kPixel);
        EXPECT_NEAR(p.f + p.d / 2, p.page_h / 2, kPixel);
    }
}

}  // namespace

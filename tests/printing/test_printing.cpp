#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>

#include "core/errors.h"
#include "printing/fake_spooler.h"
#include "printing/pdf_page.h"
#include "printing/print_flow.h"
#include "printing/print_job.h"

using namespace plenvor;

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
using printing::FakeSpooler;
using printing::Placement;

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
    Placement expected;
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
}

}  // namespace

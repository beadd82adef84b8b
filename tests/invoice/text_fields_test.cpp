/*
 * Checks how invoice fields are pulled out of plain text lines and out of the name and value pairs
 * of OFD data, without any file or image. Both parsers fill an InvoiceData, with amounts in fen,
 * and record themselves in its sources. One test covers the step before, in which positioned runs
 * of text are grouped into lines.
 */
#include <gtest/gtest.h>

#include "invoice/text_fields.h"

using namespace plenvor;
using namespace plenvor::invoice;

namespace {

TEST(TextFields, LabelledFieldsOfADigitalInvoice) {
    const QStringList lines = {
        QStringLiteral("电子发票（普通发票）"),
        QStringLiteral("发票号码：24312000000012345678"),
        QStringLiteral("开票日期：2024年03月01日"),
        QStringLiteral(
            "购 买 方 信 息 名称：杭州明远软件有限公司 销 售 方 信 息 名称：北京云图科技有限公司"),
        QStringLiteral("统一社会信用代码/纳税人识别号：91330100MA2XXXXX"),
        QStringLiteral("项目名称 规格型号 单位 数量 单价 金额 税率/征收率 税额"),
        QStringLiteral("合 计 ¥1,000.00 ¥130.00"),
        QStringLiteral("价税合计（大写） ⊗壹仟壹佰叁拾圆整 （小写）￥１，１３０．００"),
    };
    // The grand total is in full-width characters, ￥１，１３０．００, and must still give 113000. The item
    // table's header holds 项目名称, 金额 and 税额, which must not be taken for a party or an amount.
    const InvoiceData d = text_fields(lines);
    EXPECT_EQ(d.number, QStringLiteral("24312000000012345678"));
    EXPECT_TRUE(d.code.isEmpty());
    EXPECT_EQ(d.date, QDate(2024, 3, 1));
    EXPECT_EQ(d.total, 113000);
    // The figures on the 合 计 line have no labels of their own: the first is the amount before tax,
    // the second the tax.
    EXPECT_EQ(d.amount, 100000);
    EXPECT_EQ(d.tax, 13000);
    // Both parties share one line, so a name belongs to the heading before it and ends where the
    // next heading starts.
    EXPECT_EQ(d.buyer, QStringLiteral("杭州明远软件有限公司"));
    EXPECT_EQ(d.seller, QStringLiteral("北京云图科技有限公司"));
    EXPECT_EQ(d.sources, unsigned(FromText));
}

TEST(TextFields, OldInvoiceWithPartiesOnTheirOwnLines) {
    const QStringList lines = {
        QStringLiteral("发票代码: 044031900111"),
        QStringLiteral("发 票 号 码: 12345678"),
        QStringLiteral("开票日期: 2019-12-31"),
        QStringLiteral("校 验 码: 12345 67890 12345 67890"),
        QStringLiteral("购买方"),
        QStringLiteral("名 称: 成都蜀光文化传媒有限公司"),
        QStringLiteral("销售方"),
        QStringLiteral("名 称: 上海申达物流有限公司"),
        QStringLiteral("合计金额：¥88.50 合计税额：¥5.31"),
        QStringLiteral("价税合计 ¥93.81"),
    };
    const InvoiceData d = text_fields(lines);
    EXPECT_EQ(d.code, QStringLiteral("044031900111"));
    EXPECT_EQ(d.number, QStringLiteral("12345678"));
    EXPECT_EQ(d.check_code, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(d.date, QDate(2019, 12, 31));
    // 价税合计 contains 合计 too but has to land in total: 8850 + 531 = 9381.
    EXPECT_EQ(d.amount, 8850);
    EXPECT_EQ(d.tax, 531);
    EXPECT_EQ(d.total, 9381);
    // Both name lines carry the same label, so the party heading on the line before tells buyer
    // from seller.
    EXPECT_EQ(d.buyer, QStringLiteral("成都蜀光文化传媒有限公司"));
    EXPECT_EQ(d.seller, QStringLiteral("上海申达物流有限公司"));
}

TEST(TextFields, NonsenseIsNoField) {
    const QStringList lines = {
        QStringLiteral("发票号码：1234567"),          // 7 digits
        QStringLiteral("发票号码：123456789"),        // 9 digits
        QStringLiteral("开票日期：2023年02月30日"),   // no such day
        QStringLiteral("价税合计（小写）¥12a.45"),    // letters
        QStringLiteral("价税合计（小写）¥1234.567"),  // three decimals
        QStringLiteral("名称：无人认领"),             // a name before any party
    };
    // Values of the wrong shape are dropped whole, not trimmed to fit: nine digits do not yield an
    // eight-digit number, and 1234.567 does not become 1234.56.
    const InvoiceData d = text_fields(lines);
    EXPECT_FALSE(d.recognised());
    EXPECT_FALSE(d.date.isValid());
    EXPECT_FALSE(d.total);
    EXPECT_TRUE(d.seller.isEmpty() && d.buyer.isEmpty());
    EXPECT_EQ(d.sources, 0u);
}

TEST(TextFields, RunsOnOneBaselineFormOneLineLeftToRight) {
    std::vector<TextRun> runs = {
        {120, 96.4, 3, QStringLiteral("¥1,000.00")},
        {20, 96, 3, QStringLiteral("合  计")},
        {20, 42, 3, QStringLiteral("购买方")},
        {190, 95.8, 3, QStringLiteral("¥130.00")},
    };
    // Baselines 96.4, 96 and 95.8 count as one line, ordered by x and joined with a single blank,
    // while blanks inside a run are kept. The run at 42 comes first, since y grows down the page.
    EXPECT_EQ(page_lines(runs),
              (QStringList{QStringLiteral("购买方"), QStringLiteral("合  计 ¥1,000.00 ¥130.00")}));
}

TEST(TextFields, OfdInvoiceDataByElementName) {
    const std::vector<std::pair<std::string, std::string>> data = {
        {"eInvoice", "ignored"},
        {"InvoiceNo", " 24312000000012345678 "},
        {"InvoiceNo", "99999999"},  // the first wins
        {"IssueDate", "2024-03-01"},
        {"TaxInclusiveTotalAmount", "1130"},
        {"TaxExclusiveTotalAmount", "1000.5"},
        {"TaxTotalAmount", "abc"},  // the wrong shape
        {"SellerName", "北京云图科技有限公司"},
    };
    const InvoiceData d = ofd_data_fields(data);
    EXPECT_EQ(d.number, QStringLiteral("24312000000012345678"));
    EXPECT_EQ(d.date, QDate(2024, 3, 1));
    EXPECT_EQ(d.total, 113000);
    // A single decimal is tenths of a yuan, so 1000.5 gives 100050 fen.
    EXPECT_EQ(d.amount, 100050);
    EXPECT_FALSE(d.tax);
    EXPECT_EQ(d.seller, QStringLiteral("北京云图科技有限公司"));
    EXPECT_EQ(d.sources, unsigned(FromOfdData));
}

}  // namespace

#include <gtest/gtest.h>

#include "invoice/ledger.h"

using namespace plenvor::invoice;

namespace {

InvoiceData invoice(const char* number, const char* code, std::optional<Fen> total) {
    InvoiceData d;
    d.number = QString::fromLatin1(number);
    d.code = QString::fromLatin1(code);
    d.total = total;
    d.sources = FromQr;
    return d;
}

TEST(Ledger, DuplicatesByNumberAndCodeWhereBothHaveOne) {
    struct Case {
        InvoiceData a, b;
        bool same;
    } cases[] = {
        {invoice("24312000000012345678", "", 100), invoice("24312000000012345678", "", 100), true},
        {invoice("12345678", "044031900111", 1), invoice("12345678", "044031900111", 1), true},
        // the same number under another code is another invoice
        {invoice("12345678", "044031900111", 1), invoice("12345678", "044031900112", 1), false},
        // a photo whose code was not read still repeats the PDF
        {invoice("12345678", "044031900111", 1), invoice("12345678", "", 1), true},
        {invoice("12345678", "", 1), invoice("12345679", "", 1), false},
        {InvoiceData{}, InvoiceData{}, false},  // two unrecognised files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.a.number + " " + c.a.code + " / " + c.b.number + " " + c.b.code).toStdString());
        EXPECT_EQ(same_invoice(c.a, c.b), c.same);
        EXPECT_EQ(same_invoice(c.b, c.a), c.same);
    }
}

TEST(Ledger, TotalsFollowAddRemoveAndClear) {
    Ledger ledger;
    ledger.add("a.pdf", invoice("24312000000012345678", "", 113000));
    ledger.add("b.ofd", invoice("12345678", "044031900111", 9381));
    ledger.add("photo.jpg", InvoiceData{});
    ledger.add("a.ofd", invoice("24312000000012345678", "", 113000));
    EXPECT_EQ(ledger.entries()[3].duplicate_of, 0);
    EXPECT_EQ(totals_text(ledger.totals()),
              QStringLiteral("共 4 张 · 价税合计 ¥1,223.81 · 未识别 1 张 · 重复 1 张"));

    ledger.remove(0);  // the copy left becomes the one counted
    EXPECT_EQ(ledger.entries()[2].duplicate_of, -1);
    EXPECT_EQ(totals_text(ledger.totals()),
              QStringLiteral("共 3 张 · 价税合计 ¥1,223.81 · 未识别 1 张"));

    ledger.clear();
    EXPECT_EQ(totals_text(ledger.totals()), QStringLiteral("共 0 张 · 价税合计 ¥0.00"));
}

TEST(Ledger, PuttingBackAndReorderingMarkTheFirstCopyInListOrder) {
    Ledger ledger;
    ledger.add("a.pdf", invoice("24312000000012345678", "", 113000));
    ledger.add("b.ofd", invoice("12345678", "044031900111", 9381));
    ledger.add("a.ofd", invoice("24312000000012345678", "", 113000));
    ledger.reorder({2, 1, 0});  // the OFD first: now the PDF is the copy
    EXPECT_EQ(ledger.entries()[0].path, "a.ofd");
    EXPECT_EQ(ledger.entries()[0].duplicate_of, -1);
    EXPECT_EQ(ledger.entries()[2].duplicate_of, 0);

    LedgerEntry taken = ledger.entries()[0];
    ledger.remove(0);
    EXPECT_EQ(ledger.entries()[1].duplicate_of, -1);
    ledger.insert({{0, taken}});
    EXPECT_EQ(ledger.entries()[0].path, "a.ofd");
    EXPECT_EQ(ledger.entries()[2].duplicate_of, 0);
    EXPECT_EQ(totals_text(ledger.totals()),
              QStringLiteral("共 3 张 · 价税合计 ¥1,223.81 · 重复 1 张"));

    ledger.remove(std::vector<int>{0, 1});  // the OFD and b at once: the PDF is counted again
    ASSERT_EQ(ledger.entries().size(), size_t(1));
    EXPECT_EQ(ledger.entries()[0].path, "a.pdf");
    EXPECT_EQ(ledger.entries()[0].duplicate_of, -1);
}

TEST(Ledger, CsvIsUtf8WithBomAndQuotesWhatNeedsIt) {
    Ledger ledger;
    InvoiceData d = invoice("24312000000012345678", "", 113000);
    d.date = QDate(2024, 3, 1);
    d.seller = QStringLiteral("北京\"云图\",科技");
    d.amount = 100000;
    d.tax = 13000;
    d.sources = FromQr | FromText;
    d.qr_text_mismatch = true;
    ledger.add(QStringLiteral("/票据/三月 发票.pdf"), d);
    ledger.add(QStringLiteral("/票据/photo.jpg"), invoice("24312000000012345678", "", 113000));
    const QByteArray csv = ledger_csv(ledger);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 4);  // header, two rows, the empty end
    EXPECT_EQ(rows[0], QStringLiteral("序号,文件,发票代码,发票号码,开票日期,销售方,购买方,价税合计,"
                                      "金额,税额,来源,重复,备注"));
    EXPECT_EQ(rows[1], QStringLiteral("1,三月 发票.pdf,,24312000000012345678,2024-03-01,"
                                      "\"北京\"\"云图\"\",科技\",,1130.00,1000.00,130.00,QR+文字,,"
                                      "二维码与文字不符"));
    EXPECT_EQ(rows[2], QStringLiteral("2,photo.jpg,,24312000000012345678,,,,1130.00,,,QR,"
                                      "三月 发票.pdf,"));
}

// The pages of one file as entries of their own: a later page without a number, or with the
// number of the page before, continues that invoice; it is no invoice, no duplicate and no
// original for a later copy.
TEST(Ledger, LaterPagesOfAFileContinueItsInvoice) {
    const InvoiceData a = invoice("24312000000012345678", "", 113000);
    const InvoiceData b = invoice("24312000000087654321", "", 9381);
    Ledger ledger;
    ledger.add("专票.pdf", a, {}, 0);
    ledger.add("专票.pdf", InvoiceData{}, {}, 1);  // the list of goods
    ledger.add("专票.pdf", a, {}, 2);              // the invoice shown again on its last page
    ledger.add("车票.pdf", b, {}, 0);
    ledger.add("车票.pdf", a, {}, 1);              // another file's invoice: a duplicate
    ledger.add("扫描.pdf", InvoiceData{}, {}, 0);  // a first page is never a continuation
    ledger.add("坏.pdf", InvoiceData{}, QStringLiteral("坏了"), 1);
    struct Row {
        int continues, duplicate_of;
        const char* remark;
    } want[] = {{-1, -1, ""}, {0, -1, "续页"},    {0, -1, "续页"},     {-1, -1, ""},
                {-1, 0, ""},  {-1, -1, "未识别"}, {-1, -1, "无法打开"}};
    ASSERT_EQ(ledger.entries().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ledger.entries()[i].continues, want[i].continues);
        EXPECT_EQ(ledger.entries()[i].duplicate_of, want[i].duplicate_of);
        EXPECT_EQ(remark_text(ledger.entries()[i]), QString::fromUtf8(want[i].remark));
    }
    EXPECT_EQ(totals_text(ledger.totals()),
              QStringLiteral("共 5 张 · 价税合计 ¥1,223.81 · 未识别 2 张 · 重复 1 张 · 续页 2 页"));
    EXPECT_EQ(entry_tooltip(ledger, 1), QStringLiteral("续页：接 专票.pdf"));
    EXPECT_TRUE(entry_tooltip(ledger, 4).contains(QStringLiteral("与 专票.pdf 是同一张发票")));
    // A copy of a file of two pages brings its list of goods along: both go, one is named.
    ledger.add("专票 副本.pdf", a, {}, 0);
    ledger.add("专票 副本.pdf", InvoiceData{}, {}, 1);
    EXPECT_EQ(new_duplicates(ledger, 7), (std::vector<int>{7, 8}));
    EXPECT_EQ(duplicates_box_text(ledger, 7),
              QStringLiteral(
                  "新添加的文件中有 1 张重复的发票：\n专票 副本.pdf 与 专票.pdf 是同一张发票"));
    ledger.remove(8);
    ledger.remove(7);
    EXPECT_EQ(duplicates_box_text(ledger, 3),
              QStringLiteral(
                  "新添加的文件中有 1 张重复的发票：\n车票.pdf 第2页 与 专票.pdf 是同一张发票"));

    // Without its first page, the list of goods is a file of its own that nothing was read from.
    ledger.remove(0);
    EXPECT_EQ(ledger.entries()[0].continues, -1);
    EXPECT_EQ(remark_text(ledger.entries()[0]), QStringLiteral("未识别"));
    EXPECT_EQ(ledger.entries()[1].continues, -1);  // the invoice on page 3 is counted now
    EXPECT_EQ(ledger.entries()[3].duplicate_of, 1);
}

}  // namespace

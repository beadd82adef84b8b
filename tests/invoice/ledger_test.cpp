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

}  // namespace

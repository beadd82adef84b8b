#include <gtest/gtest.h>

#include <string>

#include "invoice/qr_payload.h"

using namespace plenvor::invoice;

namespace {

struct Good {
    const char* payload;
    PayloadKind kind;
    const char* code;
    const char* number;
    Fen amount;
    bool includes_tax;
    QDate date;
    const char* check;
};

const Good kGood[] = {
    // old VAT invoice: 9 fields, the amount before tax, an empty last field
    {"01,10,044031900111,12345678,1000.00,20240115,12345678901234567890,8C3A,", PayloadKind::OldVat,
     "044031900111", "12345678", 100000, false, QDate(2024, 1, 15), "12345678901234567890"},
    // old special VAT invoice with a 10-digit code, no check code, no trailing fields
    {"01,01,3100191130,00123456,88.5,20191231", PayloadKind::OldVat, "3100191130", "00123456", 8850,
     false, QDate(2019, 12, 31), ""},
    // 数电票: empty code and check fields, the amount tax included
    {"01,32,,24312000000012345678,1130.00,20240301,,B7F2", PayloadKind::Digital, "",
     "24312000000012345678", 113000, true, QDate(2024, 3, 1), ""},
    // date written with dashes, a trailing blank and line end
    {"01,31,,24312000000012345678,5,2024-02-29,,B7F2 \r\n", PayloadKind::Digital, "",
     "24312000000012345678", 500, true, QDate(2024, 2, 29), ""},
    // railway e-ticket: 6 fields, the number in the code's place
    {"01,10,24119100000012345678,553.00,20240508,5D0E", PayloadKind::Railway, "",
     "24119100000012345678", 55300, true, QDate(2024, 5, 8), ""},
    // red-letter (cancelling) invoice
    {"01,32,,24312000000012345679,-1130.00,20240302,,", PayloadKind::Digital, "",
     "24312000000012345679", -113000, true, QDate(2024, 3, 2), ""},
};

TEST(QrPayload, EachLayoutIsReadByTheShapeOfItsFields) {
    for (const Good& g : kGood) {
        SCOPED_TRACE(g.payload);
        const auto p = parse_qr_payload(g.payload);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->kind, g.kind);
        EXPECT_EQ(p->code, QString::fromLatin1(g.code));
        EXPECT_EQ(p->number, QString::fromLatin1(g.number));
        EXPECT_EQ(p->amount, g.amount);
        EXPECT_EQ(p->amount_includes_tax, g.includes_tax);
        EXPECT_EQ(p->date, g.date);
        EXPECT_EQ(p->check_code, QString::fromLatin1(g.check));
    }
}

TEST(QrPayload, TheAmountLandsInTotalOnlyWhenItIncludesTax) {
    const InvoiceData old = to_invoice_data(*parse_qr_payload(kGood[0].payload));
    EXPECT_EQ(old.amount, 100000);
    EXPECT_FALSE(old.total);
    const InvoiceData digital = to_invoice_data(*parse_qr_payload(kGood[2].payload));
    EXPECT_EQ(digital.total, 113000);
    EXPECT_FALSE(digital.amount);
    EXPECT_EQ(digital.sources, unsigned(FromQr));
}

TEST(QrPayload, MalformedPayloadsAreRefused) {
    const std::string huge = "01,32,," + std::string(100'000, '1') + ",1.00,20240101,,";
    const std::string padded = "01,32,,24312000000012345678,1.00,20240101," + std::string(600, ',');
    const std::string malformed[] = {
        "",
        "hello world",
        "https://inv-veri.chinatax.gov.cn/",
        "02,32,,24312000000012345678,1130.00,20240301,,B7F2",       // another version
        "01,32,,24312000000012345678,11a0.00,20240301,,B7F2",       // letters in the amount
        "01,32,,24312000000012345678,1130.001,20240301,,B7F2",      // three decimals
        "01,32,,24312000000012345678,1130.00,20230229,,B7F2",       // no 29 February in 2023
        "01,32,,24312000000012345678,1130.00,2024-13-01,,B7F2",     // month 13
        "01,32,,24312000000012345678,1130.00,,B7F2",                // no date
        "01,32,,2431200000001234567,1130.00,20240301,,B7F2",        // 19 digits
        "01,10,044031900111,12345678,9,1000.00,20240115,1,X,",      // three identity fields
        "01,10,04403190011,12345678,1000.00,20240115,1,X,",         // 11-digit code
        "01,10,044031900111,1234567,1000.00,20240115,1,X,",         // 7-digit number
        "01,10,1234567890,1000.00,20240115,X",                      // railway without 20 digits
        "01,32,,24312000000012345678,1.00,20240101,,B7F2,x,y,z",    // too many trailing fields
        "01,32,,24312000000012345678,1.00,20240101,,B7-F2",         // a signature with a dash
        "01,32,,24312000000012345678,1.00,20240101,,\xE6\x95\xB0",  // UTF-8 after the date
        "01,32,,24312000000012345678,1.00,20240101,,\xFF\xFE",      // not UTF-8 at all
        huge,
        padded,
    };
    for (const std::string& m : malformed) {
        SCOPED_TRACE(m.substr(0, 80));
        EXPECT_FALSE(parse_qr_payload(m));
    }
}

TEST(QrPayload, FenTextGroupsThousands) {
    EXPECT_EQ(fen_text(0), QStringLiteral("0.00"));
    EXPECT_EQ(fen_text(345678), QStringLiteral("3,456.78"));
    EXPECT_EQ(fen_text(-100000005), QStringLiteral("-1,000,000.05"));
}

}  // namespace

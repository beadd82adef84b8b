#pragma once
// What Plenvor knows about one invoice or ticket: its identity, its money and its parties, and
// where each came from. Empty fields are unknown, never guessed.
#include <QDate>
#include <QString>
#include <optional>

namespace plenvor::invoice {

// Money in fen (hundredths of a yuan), so totals add up exactly.
using Fen = qint64;

// Where the fields were read from; several may be set.
enum SourceFlag : unsigned {
    FromQr = 1,
    FromText = 2,     // a PDF's text layer or an OFD page's text objects
    FromOfdData = 4,  // an OFD package's custom tags or invoice attachment
};

struct InvoiceData {
    QString number;  // 发票号码: 8 digits on old VAT invoices, 20 on 数电票 and railway tickets
    QString code;                   // 发票代码: 10 or 12 digits, old invoices only
    QDate date;                     // 开票日期
    QString check_code;             // 校验码
    std::optional<Fen> total;       // 价税合计: tax included, what reimbursement uses
    std::optional<Fen> amount;      // 合计金额: before tax
    std::optional<Fen> tax;         // 税额
    QString seller;                 // 销售方名称
    QString buyer;                  // 购买方名称
    unsigned sources = 0;           // SourceFlag bits
    bool qr_text_mismatch = false;  // the QR and the text name a different number, date or total
    bool several_codes = false;     // the page holds QR codes of different invoices

    // An invoice is recognised by its number; everything else may be missing.
    bool recognised() const { return !number.isEmpty(); }
};

// "1,234.56" (no currency sign), for lists and totals.
QString fen_text(Fen fen);

}  // namespace plenvor::invoice

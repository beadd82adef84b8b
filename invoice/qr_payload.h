#pragma once
// The text in an invoice's QR code: comma-separated fields whose shapes tell what they are.
//   old VAT invoice   01,10,代码,号码,金额,yyyymmdd,校验码,XXXX,   (amount before tax)
//   数电票            01,32,,20-digit number,金额,yyyymmdd,,XXXX     (amount tax included)
//   railway e-ticket  01,10,20-digit number,金额,yyyymmdd,XXXX       (fare, tax included)
// Dates may also be written yyyy-mm-dd; trailing fields may be empty or missing.
#include <optional>
#include <string_view>

#include "invoice/invoice_data.h"

namespace plenvor::invoice {

enum class PayloadKind { OldVat, Digital, Railway };

struct QrPayload {
    PayloadKind kind = PayloadKind::OldVat;
    QString code;  // empty but on old VAT invoices
    QString number;
    Fen amount = 0;
    bool amount_includes_tax = false;  // true on 数电票 and railway tickets
    QDate date;
    QString check_code;  // empty when the payload has none
};

// Payloads longer than this are no invoice's (the longest real ones are under 100 bytes).
inline constexpr size_t MAX_PAYLOAD_BYTES = 512;

// The payload's fields, or nullopt when the text is not an invoice payload: another version
// than "01", a field count or shape that fits none of the layouts above, an amount that is not
// a number of yuan with at most two decimals, a date that does not exist, a byte outside
// printable ASCII (so also every non-UTF-8 text), or more than MAX_PAYLOAD_BYTES. Never throws.
std::optional<QrPayload> parse_qr_payload(std::string_view text);

// The payload's fields as invoice data (sources FromQr): the amount goes to `total` when it
// includes tax, else to `amount`.
InvoiceData to_invoice_data(const QrPayload& payload);

}  // namespace plenvor::invoice

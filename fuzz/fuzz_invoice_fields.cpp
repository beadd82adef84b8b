// What an invoice says, from untrusted bytes: the input as a QR code's payload, and as the
// lines of a page's text. Neither may crash; a payload that parses must name a number.
#include <QStringList>
#include <cstdlib>
#include <string_view>

#include "invoice/qr_payload.h"
#include "invoice/text_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto p = plenvor::invoice::parse_qr_payload(bytes)) {
        if (p->number.isEmpty() || !p->date.isValid()) std::abort();
    }
    const QStringList lines =
        QString::fromUtf8(bytes.data(), qsizetype(size)).split(QLatin1Char('\n'));
    const plenvor::invoice::InvoiceData d = plenvor::invoice::text_fields(lines);
    if (d.recognised() && d.number.size() != 8 && d.number.size() != 20) std::abort();
    return 0;
}

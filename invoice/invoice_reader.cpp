/*
 * Gathers what a page's QR codes, its text and an OFD package's data say about an invoice and
 * merges them into one record. read_invoice builds one record per source; combine starts from the
 * QR's and lets fill add only what is still missing, so a value once set is kept. The sources are
 * compared as they were before the merge, since the merged record no longer shows a disagreement.
 */
#include "invoice/invoice_reader.h"

#include <algorithm>

#include "invoice/qr_payload.h"
#include "invoice/text_fields.h"
#include "io/page_text.h"

namespace plenvor::invoice {

namespace {

// A value missing on either side is no difference: only two known, unequal values count.
bool differ(const QString& a, const QString& b) { return !a.isEmpty() && !b.isEmpty() && a != b; }
bool differ(const QDate& a, const QDate& b) { return a.isValid() && b.isValid() && a != b; }
bool differ(const std::optional<Fen>& a, const std::optional<Fen>& b) { return a && b && *a != *b; }

void fill(InvoiceData& d, const InvoiceData& from) {
    const auto take = [](auto& field, const auto& value) {
        if (!field) field = value;
    };
    if (d.number.isEmpty()) d.number = from.number;
    if (d.code.isEmpty()) d.code = from.code;
    if (!d.date.isValid()) d.date = from.date;
    if (d.check_code.isEmpty()) d.check_code = from.check_code;
    take(d.total, from.total);
    take(d.amount, from.amount);
    take(d.tax, from.tax);
    if (d.seller.isEmpty()) d.seller = from.seller;
    if (d.buyer.isEmpty()) d.buyer = from.buyer;
    d.sources |= from.sources;
}

// Codes that don't parse are skipped. The first that parses supplies all the fields; later ones
// are only compared with it by number and code.
InvoiceData qr_data(const QImage& page) {
    InvoiceData first;
    bool found = false;
    for (const std::string& code : find_qr_codes(page)) {
        const std::optional<QrPayload> p = parse_qr_payload(code);
        if (!p) continue;
        if (!found) {
            first = to_invoice_data(*p);
            found = true;
        } else if (p->number != first.number || p->code != first.code) {
            first.several_codes = true;
        }
    }
    return first;
}

}  // namespace

InvoiceData combine(const InvoiceData& qr, const InvoiceData& ofd_data, const InvoiceData& text) {
    InvoiceData d = qr;
    fill(d, ofd_data);
    fill(d, text);
    for (const InvoiceData* other : {&ofd_data, &text}) {
        // Without a number from the QR there is nothing to hold the other sources against, so no
        // mismatch is set.
        if (!qr.recognised()) break;
        if (differ(qr.number, other->number) || differ(qr.date, other->date) ||
            differ(qr.total, other->total) || differ(qr.amount, other->amount))
            d.qr_text_mismatch = true;
    }
    return d;
}

InvoiceData read_invoice(const QString& path, SourceKind kind, const QImage& page, int index) {
    const InvoiceData qr = qr_data(page);
    InvoiceData text, ofd_data;
    try {
        // Other kinds skip both branches and rest on the QR alone.
        if (kind == SourceKind::Pdf) {
            text = text_fields(page_lines(pdf_page_text(path, index)));
        } else if (kind == SourceKind::Ofd) {
            OfdText t = ofd_page_text(path, index);
            text = text_fields(page_lines(std::move(t.runs)));
            ofd_data = ofd_data_fields(t.data);
        }
    } catch (const ImportError&) {
        // The page opened as an image; without its text the QR alone speaks.
    }
    InvoiceData d = combine(qr, ofd_data, text);
    d.several_codes = qr.several_codes;
    return d;
}

}  // namespace plenvor::invoice

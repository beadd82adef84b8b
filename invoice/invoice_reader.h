#pragma once
// Reading an invoice from a file that import has opened: the QR codes on its page image, and
// the text a PDF or OFD file carries, combined.
#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "invoice/invoice_data.h"
#include "io/source_import.h"

namespace plenvor::invoice {

// The raw contents of the QR codes on `page` (RGB888): those in the top-left corner, where
// invoices and tickets print theirs, or when there is none there, those on the whole page.
// Never throws but std::bad_alloc.
std::vector<std::string> find_qr_codes(const QImage& page);

// Combines what the sources say: the QR first, then an OFD package's invoice data, then the
// text, each filling the fields the ones before it lack. Sets qr_text_mismatch when the QR and
// another source give a different number, date or amount.
InvoiceData combine(const InvoiceData& qr, const InvoiceData& ofd_data, const InvoiceData& text);

// Everything `page` (the image of page `index` of the file, 0 the first, as import made it, at
// 300 dpi for PDF and OFD) and that page of the file at `path`, opened by the route `kind`, tell
// about the invoice. A file where nothing is
// found gives data that is not recognised(); a text layer that cannot be read counts as none.
// Several different invoice QR codes set several_codes and the first (corner first) is taken.
// Never throws but std::bad_alloc.
InvoiceData read_invoice(const QString& path, SourceKind kind, const QImage& page, int index = 0);

}  // namespace plenvor::invoice

#pragma once
// Invoices and tickets drawn with a real QR code, as the files people bring: PDF with a text
// layer, OFD, scans and phone photos. Each carries the fields it was drawn with, so a reader's
// result can be checked. For tests, benchmarks and measurement; not part of the program.
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <string>
#include <vector>

namespace plenvor::synthetic {

enum class InvoiceKind { Digital, OldVat, Railway };

struct SampleInvoice {
    InvoiceKind kind = InvoiceKind::Digital;
    QString number;  // 20 digits, 8 on old VAT invoices
    QString code;    // 12 digits on old VAT invoices, else empty
    QDate date;
    qint64 amount_fen = 0;  // before tax
    qint64 tax_fen = 0;
    qint64 total_fen = 0;  // amount + tax
    QString check_code;    // 20 digits on old VAT invoices
    QString seller, buyer;

    // What its QR code holds, in the layout of its kind.
    std::string payload() const;
};

// A sample of `kind` whose fields all follow from `seed`.
SampleInvoice sample_invoice(InvoiceKind kind, unsigned seed);

// The invoice's page, 240 x 140 mm, drawn at `dpi` on white.
QImage invoice_page(const SampleInvoice& s, int dpi);

// The page as a PDF file of 240 x 140 mm: its text as text, its QR code as squares.
QByteArray invoice_pdf(const SampleInvoice& s);

// Several pages in one PDF file of 240 x 140 mm pages: each invoice's page as invoice_pdf draws
// it, and for a null entry a continuation page, a list of goods (销售货物或者提供应税劳务清单)
// with no QR code and no invoice number.
QByteArray invoices_pdf(const std::vector<const SampleInvoice*>& pages);

// The page as an OFD package: text objects in 宋体 (named, not embedded) and the QR code as a
// PNG image. With `tags`, a custom tag file names the invoice's number, code, date and amounts.
QByteArray invoice_ofd(const SampleInvoice& s, bool tags = false);

// An A4 scan at `dpi`: the page near the top left, paper grain, a slight tilt.
QImage invoice_scan(const SampleInvoice& s, int dpi, unsigned seed);

// A phone photo, about 3200 x 2400: the page seen in perspective, turned by a few degrees
// (and upside down for odd seeds), on a grey desk, unevenly lit and slightly soft.
QImage invoice_photo(const SampleInvoice& s, unsigned seed);

}  // namespace plenvor::synthetic

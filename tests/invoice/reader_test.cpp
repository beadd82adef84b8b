/*
 * Runs the invoice reader end to end and compares what it returns with the sample each invoice was
 * drawn from. A synthetic sample is rendered as PDF, OFD, scan or photo, saved in a temporary
 * folder, then opened by its extension and read. Other tests hand the reader an image directly,
 * with QR codes painted on a blank page, or fill in records by hand to check how sources are
 * merged and marked.
 */
#include <gtest/gtest.h>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "invoice/invoice_reader.h"
#include "invoice/ledger.h"
#include "synthetic/sample_invoices.h"

using namespace plenvor;
using namespace plenvor::invoice;
using synthetic::InvoiceKind;
using synthetic::SampleInvoice;

namespace {

// QTemporaryDir removes the folder and its contents on destruction, so the returned paths are good
// just as long as this object lives.
class Files {
  public:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        // The file is closed on return, which flushes the bytes before a caller opens the path.
        // WriteOnly truncates, so a name used twice holds the later content.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString save(const QString& name, const QImage& img, const char* format, int quality) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, format, quality);
        return write(name, bytes);
    }

  private:
    QTemporaryDir dir_;
};

// The extension alone picks the kind, for opening the image as well as for reading, so a sample
// has to be saved under the extension of its format.
InvoiceData read_file(const QString& path) {
    const SourceKind kind = source_kind(file_extension(path));
    return read_invoice(path, kind, open_source_image(path, kind));
}

// Number, date and the tax-included total, or the amount before tax where the source shows no
// more than an old invoice's QR code.
void expect_read(const InvoiceData& d, const SampleInvoice& s, bool total_known) {
    EXPECT_EQ(d.number, s.number);
    EXPECT_EQ(d.code, s.code);
    EXPECT_EQ(d.date, s.date);
    if (total_known) {
        EXPECT_EQ(d.total, s.total_fen);
    } else {
        EXPECT_EQ(d.amount, s.amount_fen);
    }
    EXPECT_FALSE(d.qr_text_mismatch);
    EXPECT_FALSE(d.several_codes);
}

const InvoiceKind kKinds[] = {InvoiceKind::Digital, InvoiceKind::OldVat, InvoiceKind::Railway};

TEST(Reader, PdfAndOfdGiveEveryFieldFromQrAndText) {
    Files files;
    for (const InvoiceKind kind : kKinds) {
        const SampleInvoice s = synthetic::sample_invoice(kind, 7);
        SCOPED_TRACE(s.payload());
        for (const QString& path :
             {files.write(QStringLiteral("发票.pdf"), synthetic::invoice_pdf(s)),
              files.write(QStringLiteral("发票.ofd"), synthetic::invoice_ofd(s))}) {
            SCOPED_TRACE(path.toStdString());
            const InvoiceData d = read_file(path);
            expect_read(d, s, true);
            // An exact match on the bits: QR and text must both have contributed, and FromOfdData
            // must be absent even for the OFD file.
            EXPECT_EQ(d.sources, unsigned(FromQr | FromText));
            EXPECT_EQ(d.buyer, s.buyer);
            // For a railway ticket the seller, the amount before tax and the tax are left
            // unchecked.
            if (kind != InvoiceKind::Railway) {
                EXPECT_EQ(d.seller, s.seller);
                EXPECT_EQ(d.amount, s.amount_fen);
                EXPECT_EQ(d.tax, s.tax_fen);
            }
        }
    }
}

TEST(Reader, OfdCustomTagsStandInForAMissingQrAndText) {
    Files files;
    const SampleInvoice s = synthetic::sample_invoice(InvoiceKind::OldVat, 3);
    const QString path = files.write(QStringLiteral("tags.ofd"), synthetic::invoice_ofd(s, true));
    // A blank page image: nothing but the package's data and text to go by.
    QImage blank(100, 100, QImage::Format_RGB888);
    blank.fill(Qt::white);
    // The path still names the real package, so data and text come from it while the image has no
    // code to find. That is why the old invoice's total is known here, unlike in a scan.
    const InvoiceData d = read_invoice(path, SourceKind::Ofd, blank);
    expect_read(d, s, true);
    EXPECT_EQ(d.sources, unsigned(FromOfdData | FromText));
}

TEST(Reader, ScansAndPhotosAreReadByTheirQrCode) {
    Files files;
    for (const InvoiceKind kind : kKinds) {
        const SampleInvoice s = synthetic::sample_invoice(kind, 11);
        const bool total_known = kind != InvoiceKind::OldVat;
        SCOPED_TRACE(s.payload());
        expect_read(read_file(files.save(QStringLiteral("scan300.png"),
                                         synthetic::invoice_scan(s, 300, 1), "PNG", -1)),
                    s, total_known);
        expect_read(read_file(files.save(QStringLiteral("scan150.jpg"),
                                         synthetic::invoice_scan(s, 150, 2), "JPEG", 85)),
                    s, total_known);
        // Both rounds write photo.jpg; the first has been read by the time the second overwrites
        // it.
        for (unsigned seed : {1u, 2u}) {
            const InvoiceData d = read_file(files.save(
                QStringLiteral("photo.jpg"), synthetic::invoice_photo(s, seed), "JPEG", 60));
            expect_read(d, s, total_known);
            EXPECT_EQ(d.sources, unsigned(FromQr));
        }
    }
}

TEST(Reader, OneInvoiceAcrossFormatsIsOneDuplicateSet) {
    Files files;
    const SampleInvoice s = synthetic::sample_invoice(InvoiceKind::OldVat, 5);
    const SampleInvoice other = synthetic::sample_invoice(InvoiceKind::OldVat, 6);
    Ledger ledger;
    for (const QString& path :
         {files.write(QStringLiteral("a.pdf"), synthetic::invoice_pdf(s)),
          files.write(QStringLiteral("b.pdf"), synthetic::invoice_pdf(other)),
          files.write(QStringLiteral("a.ofd"), synthetic::invoice_ofd(s)),
          files.save(QStringLiteral("a.jpg"), synthetic::invoice_photo(s, 3), "JPEG", 60)})
        ledger.add(path, read_file(path));
    // Entries keep the order of adding: a.pdf, b.pdf, a.ofd, a.jpg. duplicate_of is the index of
    // the first copy, or -1, so both later copies point at 0 and not at each other.
    const auto& e = ledger.entries();
    EXPECT_EQ(e[0].duplicate_of, -1);
    EXPECT_EQ(e[1].duplicate_of, -1);
    EXPECT_EQ(e[2].duplicate_of, 0);
    EXPECT_EQ(e[3].duplicate_of, 0);
    // The photo's QR gives the amount before tax only; the PDF's total is the one counted.
    EXPECT_EQ(ledger.totals().total, s.total_fen + other.total_fen);
}

// Paints a QR code with its top left corner at x, y. Asking for 0 by 0 gives the smallest matrix,
// one cell per module, and each cell becomes 5 by 5 pixels. The page is taken by value, so the
// caller's image stays blank for the next case.
QImage with_qr(QImage page, const std::string& text, int x, int y) {
    const ZXing::BitMatrix m =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).encode(text, 0, 0);
    QPainter p(&page);
    for (int r = 0; r < m.height(); ++r)
        for (int c = 0; c < m.width(); ++c)
            p.fillRect(x + c * 5, y + r * 5, 5, 5, m.get(c, r) ? Qt::black : Qt::white);
    return page;
}

TEST(Reader, BadCodesGiveAClearMarkerAndNeverAFailure) {
    QImage blank(1200, 900, QImage::Format_RGB888);
    blank.fill(Qt::white);
    // Nothing at all, and a QR code that is no invoice's.
    EXPECT_FALSE(read_invoice({}, SourceKind::Image, blank).recognised());
    // This code is readable and even contains 01,32, but not at the start, so finding a QR code is
    // not enough to count as recognised.
    EXPECT_FALSE(
        read_invoice({}, SourceKind::Image, with_qr(blank, "hello, 01,32", 40, 40)).recognised());
    // Two invoices' codes side by side in the corner searched first.
    const SampleInvoice a = synthetic::sample_invoice(InvoiceKind::Digital, 1);
    const SampleInvoice b = synthetic::sample_invoice(InvoiceKind::Digital, 2);
    // Starting at x 10 and x 280 leaves 270 pixels, or 54 modules of 5 pixels, for the first code;
    // a much longer payload would make them overlap.
    const InvoiceData two = read_invoice(
        {}, SourceKind::Image, with_qr(with_qr(blank, a.payload(), 10, 10), b.payload(), 280, 10));
    EXPECT_TRUE(two.recognised());
    EXPECT_TRUE(two.several_codes);
    EXPECT_EQ(remark_text({{}, two}), QStringLiteral("多个二维码"));
    // A file the text layer cannot be read from keeps what the image shows.
    const InvoiceData missing = read_invoice(QStringLiteral("/no/such.pdf"), SourceKind::Pdf,
                                             with_qr(blank, a.payload(), 40, 40));
    EXPECT_EQ(missing.number, a.number);
}

TEST(Reader, QrAndTextThatDisagreeAreMarked) {
    InvoiceData qr, text, none;
    qr.number = text.number = QStringLiteral("24312000000012345678");
    // The numbers agree and the totals differ, 1130.00 against 1131.00, so the mismatch must come
    // from comparing amounts.
    qr.total = 113000;
    text.total = 113100;
    qr.sources = FromQr;
    text.sources = FromText;
    const InvoiceData d = combine(qr, none, text);
    EXPECT_TRUE(d.qr_text_mismatch);
    EXPECT_EQ(d.total, 113000);  // the QR's word stands
    EXPECT_EQ(remark_text({{}, d}), QStringLiteral("二维码与文字不符"));
    text.total = 113000;
    text.seller = QStringLiteral("乙公司");
    // The seller is missing from the QR record and is filled in from the text: a field empty on
    // one side is a gap, not a disagreement.
    const InvoiceData agreed = combine(qr, none, text);
    EXPECT_FALSE(agreed.qr_text_mismatch);
    EXPECT_EQ(agreed.seller, QStringLiteral("乙公司"));
    EXPECT_EQ(agreed.sources, unsigned(FromQr | FromText));
}

}  // namespace

// The invoice reader against samples with known fields: for each kind of file, the share whose
// number, date and total (an old invoice's amount before tax where only its QR code speaks)
// are all read right, the duplicates found where there are none, and the time per file.
// A measurement, not a timing; run by hand: measure_invoices [SAMPLES_PER_KIND] [DIR]
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "invoice/invoice_reader.h"
#include "invoice/ledger.h"
#include "synthetic/sample_invoices.h"

using namespace plenvor;
using namespace plenvor::invoice;
using synthetic::InvoiceKind;

namespace {

// Encodes in memory, so the caller writes the finished bytes itself. With no file name to infer a
// type from, the format must be named.
QByteArray encoded(const QImage& img, const char* format, int quality) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format, quality);
    return bytes;
}

// One way of turning a sample into a file. The suffix matters beyond the name: main derives the
// SourceKind from the path, so it must suit the bytes that make returns.
struct Format {
    const char* name;
    const char* suffix;
    std::function<QByteArray(const synthetic::SampleInvoice&, unsigned)> make;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QGuiApplication, whose constructor loads the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 20;
    QTemporaryDir tmp;
    // The temporary folder is deleted on exit, while a given DIR keeps its files. Names hold only
    // the index and suffix, so later kinds and formats overwrite earlier samples with the same
    // suffix.
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    const Format formats[] = {
        {"PDF", ".pdf", [](const auto& s, unsigned) { return synthetic::invoice_pdf(s); }},
        {"OFD", ".ofd", [](const auto& s, unsigned) { return synthetic::invoice_ofd(s); }},
        {"scan 300 dpi PNG", ".png",
         [](const auto& s, unsigned seed) {
             // PNG is lossless, so -1, Qt's default quality, costs no pixels.
             return encoded(synthetic::invoice_scan(s, 300, seed), "PNG", -1);
         }},
        {"scan 150 dpi JPEG q85", ".jpg",
         [](const auto& s, unsigned seed) {
             return encoded(synthetic::invoice_scan(s, 150, seed), "JPEG", 85);
         }},
        {"photo JPEG q60", ".jpg",
         [](const auto& s, unsigned seed) {
             return encoded(synthetic::invoice_photo(s, seed), "JPEG", 60);
         }},
        // A phone's small upload size: the same photo at 1600 x 1200, QR modules about 4 px.
        {"photo 1600x1200 q60", ".jpg",
         [](const auto& s, unsigned seed) {
             const QImage photo = synthetic::invoice_photo(s, seed);
             return encoded(
                 photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                 "JPEG", 60);
         }},
    };
    const struct {
        InvoiceKind kind;
        const char* name;
    } kinds[] = {{InvoiceKind::Digital, "数电票"},
                 {InvoiceKind::OldVat, "old VAT"},
                 {InvoiceKind::Railway, "railway"}};
    std::printf("%-24s %-8s %8s %10s %12s\n", "file", "kind", "right", "read ms", "(open ms)");
    int false_duplicates = 0;
    for (const Format& f : formats) {
        for (const auto& k : kinds) {
            int right = 0;
            double read_ms = 0, open_ms = 0;
            // A fresh ledger for each format and kind, because the same seeds return in every
            // format and a shared one would meet each invoice again.
            Ledger ledger;
            for (int i = 0; i < n; ++i) {
                // Fixed seeds, 1000 to 1019 for 20 samples, give every format the same invoices,
                // so their rows compare.
                const unsigned seed = unsigned(1000 + i);
                const synthetic::SampleInvoice s = synthetic::sample_invoice(k.kind, seed);
                const QString path =
                    dir + QStringLiteral("/sample-%1%2").arg(i).arg(QLatin1String(f.suffix));
                QFile out(path);
                out.open(QIODevice::WriteOnly);
                out.write(f.make(s, seed));
                // Closing flushes the buffered bytes, which must be on disk before the path is
                // opened for reading.
                out.close();
                const SourceKind kind = source_kind(file_extension(path));
                QElapsedTimer t;
                t.start();
                // Opening is timed apart from reading, and read_invoice receives the opened page.
                const QImage page = open_source_image(path, kind);
                open_ms += t.nsecsElapsed() / 1e6;
                t.restart();
                const InvoiceData d = read_invoice(path, kind, page);
                read_ms += t.nsecsElapsed() / 1e6;
                // A total that was read must match; a right amount does not excuse a wrong one.
                // The amount counts only when no total was read, the kind is OldVat and no text
                // contributed to the result.
                const bool total_ok =
                    d.total ? *d.total == s.total_fen
                            : (d.amount && *d.amount == s.amount_fen &&
                               k.kind == InvoiceKind::OldVat && !(d.sources & FromText));
                const bool ok =
                    d.number == s.number && d.code == s.code && d.date == s.date && total_ok;
                right += ok;
                if (!ok)
                    std::fprintf(stderr, "wrong: %s %s seed %u: read '%s' %s\n", f.name, k.name,
                                 seed, qPrintable(d.number),
                                 qPrintable(d.date.toString(Qt::ISODate)));
                // Misread invoices are added too, so two samples misread alike can show up as
                // duplicates. Both timings are already taken.
                ledger.add(path, d);
            }
            false_duplicates += ledger.totals().duplicates;
            // The 100.0 forces floating-point division: 19 right of 20 prints 95.0%.
            std::printf("%-24s %-8s %7.1f%% %10.1f %12.1f\n", f.name, k.name, 100.0 * right / n,
                        read_ms / n, open_ms / n);
        }
    }
    std::printf("false duplicates: %d\n", false_duplicates);
    return 0;
}

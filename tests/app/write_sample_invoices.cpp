// Writes sample invoices with real QR codes into a folder, for the runs of the real program that
// add them: a.pdf, b.ofd, and two more copies of a: a.ofd and a-photo.jpg.
// Usage: write_sample_invoices DIR
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "synthetic/sample_invoices.h"

namespace {

bool write(const QDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // fonts for the drawing, no screen
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_invoices DIR\n");
        return 2;
    }
    using namespace plenvor::synthetic;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const SampleInvoice a = sample_invoice(InvoiceKind::Digital, 51);
    const SampleInvoice b = sample_invoice(InvoiceKind::OldVat, 52);
    QByteArray photo;
    QBuffer buffer(&photo);
    buffer.open(QIODevice::WriteOnly);
    invoice_photo(a, 2).save(&buffer, "JPEG", 60);
    if (!write(dir, "a.pdf", invoice_pdf(a)) || !write(dir, "b.ofd", invoice_ofd(b)) ||
        !write(dir, "a.ofd", invoice_ofd(a)) || !write(dir, "a-photo.jpg", photo)) {
        std::fprintf(stderr, "write_sample_invoices: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

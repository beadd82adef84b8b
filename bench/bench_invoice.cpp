// Reading an invoice, on one core: a PDF page (QR code in the corner and the text layer) and a
// 300 dpi scan (its QR code), each from the image import has already made, as the window and
// plenvor-compose read it beside decoding. Opening the file is not timed.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "core/kernel_threads.h"
#include "invoice/invoice_reader.h"
#include "synthetic/sample_invoices.h"

using namespace plenvor;
using synthetic::InvoiceKind;

namespace {

QTemporaryDir& dir() {
    static QTemporaryDir d;
    return d;
}

QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir().filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray png(const QImage& img) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

void read_file(benchmark::State& state, const QString& path) {
    const KernelsOnThisThreadOnly one_core;
    const SourceKind kind = source_kind(file_extension(path));
    const QImage page = open_source_image(path, kind);
    for (auto _ : state) benchmark::DoNotOptimize(invoice::read_invoice(path, kind, page));
}

void BM_ReadPdfPage(benchmark::State& state) {
    const auto s = synthetic::sample_invoice(InvoiceKind(state.range(0)), 1);
    read_file(state, write(QStringLiteral("invoice.pdf"), synthetic::invoice_pdf(s)));
}
BENCHMARK(BM_ReadPdfPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadOfdPage(benchmark::State& state) {
    const auto s = synthetic::sample_invoice(InvoiceKind(state.range(0)), 1);
    read_file(state, write(QStringLiteral("invoice.ofd"), synthetic::invoice_ofd(s)));
}
BENCHMARK(BM_ReadOfdPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ReadScan300(benchmark::State& state) {
    const auto s = synthetic::sample_invoice(InvoiceKind(state.range(0)), 1);
    read_file(state, write(QStringLiteral("scan.png"), png(synthetic::invoice_scan(s, 300, 1))));
}
BENCHMARK(BM_ReadScan300)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A page whose QR code is not in the corner: the whole page is searched too.
void BM_ReadUpsideDownPhoto(benchmark::State& state) {
    const auto s = synthetic::sample_invoice(InvoiceKind::Digital, 1);
    read_file(state, write(QStringLiteral("photo.png"), png(synthetic::invoice_photo(s, 1))));
}
BENCHMARK(BM_ReadUpsideDownPhoto)->Unit(benchmark::kMillisecond);

// A page without any QR code: the corner and the whole page, both in vain.
void BM_ReadBlankScan300(benchmark::State& state) {
    QImage blank(2480, 3507, QImage::Format_RGB888);
    blank.fill(Qt::white);
    read_file(state, write(QStringLiteral("blank.png"), png(blank)));
}
BENCHMARK(BM_ReadBlankScan300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for drawing the samples
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

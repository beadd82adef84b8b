// Import and export costs: decoding a scan, rendering a PDF page, writing page PDFs.
// Set PLENVOR_BENCH_INPUTS to a folder with inv_png/, ticket/ and inv_pdf/ to measure on real
// samples; otherwise similar inputs are made in a temporary folder.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

#include "core/geometry.h"
#include "io/pdf_writer.h"
#include "io/source_import.h"

namespace {

using namespace plenvor;

// Paper with grain, dark text bars and a coloured block: a stand-in for a scanned invoice.
QImage scan_like(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB888);
    std::mt19937 rng(seed);
    std::normal_distribution<float> grain(0.0f, 2.0f);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        const bool text = (y / 36) % 3 == 1;
        for (int x = 0; x < w; ++x) {
            int v = text && (x / 19) % 5 != 4 ? 50 : 243;
            const int g = int(grain(rng));
            row[3 * x] = uchar(std::clamp(v + g, 0, 255));
            row[3 * x + 1] = uchar(std::clamp(v + g - 3, 0, 255));
            row[3 * x + 2] = uchar(std::clamp((x > w / 2 && y < h / 3 ? 60 : v) + g, 0, 255));
        }
    }
    return img;
}

// A one-page vector PDF of 210 x 148 mm: ruled table, boxes and text in a standard font.
QByteArray vector_pdf() {
    QByteArray content = "0.6 0 0 RG 1 w\n";
    for (int i = 0; i < 40; ++i)
        content += "40 " + QByteArray::number(30 + i * 9) + " m 555 " +
                   QByteArray::number(30 + i * 9) + " l S\n";
    for (int i = 0; i < 12; ++i)
        content += QByteArray::number(40 + i * 43) + " 30 m " + QByteArray::number(40 + i * 43) +
                   " 390 l S\n";
    content += "0 0 0 rg BT /F1 9 Tf\n";
    for (int i = 0; i < 38; ++i)
        content += "1 0 0 1 44 " + QByteArray::number(33 + i * 9) +
                   " Tm (Item 0000123 Amount 1234.56 Tax 13% Total 1395.05) Tj\n";
    content += "ET\n0.8 0.1 0.1 rg 420 300 80 60 re f\n";
    const QByteArray objs[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 419.53] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < std::size(objs); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(i + 1)) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf +=
        "xref\n0 " + QByteArray::number(qsizetype(std::size(objs) + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(std::size(objs) + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

struct Inputs {
    QTemporaryDir tmp;
    QString png, jpeg, pdf;

    Inputs() {
        const QString real = qEnvironmentVariable("PLENVOR_BENCH_INPUTS");
        if (!real.isEmpty()) {
            png = real + "/inv_png/inv_000.png";
            jpeg = real + "/ticket/" + QDir(real + "/ticket").entryList({"*.jpg"}).value(0);
            pdf = real + "/inv_pdf/inv_000.pdf";
            return;
        }
        png = tmp.path() + "/scan.png";
        jpeg = tmp.path() + "/ticket.jpg";
        pdf = tmp.path() + "/invoice.pdf";
        QImageWriter(png, "png").write(scan_like(2835, 1654, 1));
        QImageWriter jw(jpeg, "jpeg");
        jw.setQuality(90);
        jw.write(scan_like(2000, 1260, 2));
        QFile f(pdf);
        if (f.open(QIODevice::WriteOnly)) f.write(vector_pdf());
    }
};

Inputs& inputs() {
    static Inputs in;
    return in;
}

void BM_DecodePngScan(benchmark::State& state) {
    const QString path = inputs().png;
    for (auto _ : state) benchmark::DoNotOptimize(decode_image_file(path));
}
BENCHMARK(BM_DecodePngScan)->Unit(benchmark::kMillisecond);

void BM_DecodeJpegTicket(benchmark::State& state) {
    const QString path = inputs().jpeg;
    for (auto _ : state) benchmark::DoNotOptimize(decode_image_file(path));
}
BENCHMARK(BM_DecodeJpegTicket)->Unit(benchmark::kMillisecond);

void BM_PdfToImage(benchmark::State& state) {
    const QString path = inputs().pdf;
    for (auto _ : state) benchmark::DoNotOptimize(pdf_to_image(path));
}
BENCHMARK(BM_PdfToImage)->Unit(benchmark::kMillisecond);

// Four A4 pages with scans pasted on white, as the invoice tab makes them.
void BM_SavePdfFourPages(benchmark::State& state) {
    const QImage scan = decode_image_file(inputs().png);
    std::vector<QImage> pages;
    for (int i = 0; i < 4; ++i) {
        QImage page(A4W, A4H, QImage::Format_RGB888);
        page.fill(Qt::white);
        const QImage part = scan.scaled(2362, 1378).convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < part.height(); ++y) {
            std::memcpy(page.scanLine(200 + y) + 59 * 3, part.constScanLine(y), 2362 * 3);
            std::memcpy(page.scanLine(1900 + y) + 59 * 3, part.constScanLine(y), 2362 * 3);
        }
        pages.push_back(page);
    }
    const QString out = inputs().tmp.path() + "/out.pdf";
    for (auto _ : state) save_pdf(pages, out);
    state.counters["bytes_per_page"] = double(QFile(out).size()) / 4;
}
BENCHMARK(BM_SavePdfFourPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Import and export costs: decoding a scan, rendering a PDF or OFD page, writing page PDFs.
// Set PLENVOR_BENCH_INPUTS to a folder with inv_png/, ticket/, inv_pdf/ and inv_ofd/ to measure
// on real samples; otherwise similar inputs are made in a temporary folder.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <random>

#include <zlib.h>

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

// A ZIP archive of stored (uncompressed) entries.
QByteArray stored_zip(const std::map<QByteArray, QByteArray>& files) {
    QByteArray zip, dir;
    auto u16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xffff)), u16(b, quint16(v >> 16));
    };
    for (const auto& [name, data] : files) {
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 at = quint32(zip.size());
        u32(zip, 0x04034b50), u16(zip, 10), u16(zip, 0x0800), u16(zip, 0), u32(zip, 0x210000);
        u32(zip, crc), u32(zip, quint32(data.size())), u32(zip, quint32(data.size()));
        u16(zip, quint16(name.size())), u16(zip, 0);
        zip += name + data;
        u32(dir, 0x02014b50), u16(dir, 10), u16(dir, 10), u16(dir, 0x0800), u16(dir, 0);
        u32(dir, 0x210000), u32(dir, crc), u32(dir, quint32(data.size()));
        u32(dir, quint32(data.size())), u16(dir, quint16(name.size())), u16(dir, 0), u16(dir, 0);
        u16(dir, 0), u16(dir, 0), u32(dir, 0), u32(dir, at);
        dir += name;
    }
    const quint32 dir_at = quint32(zip.size());
    zip += dir;
    u32(zip, 0x06054b50), u16(zip, 0), u16(zip, 0), u16(zip, quint16(files.size()));
    u16(zip, quint16(files.size())), u32(zip, quint32(dir.size())), u32(zip, dir_at), u16(zip, 0);
    return zip;
}

QByteArray png_of(const QImage& img) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "png");
    return out;
}

// A one-page OFD e-invoice of 210 x 140 mm as issuers make them: the ruled form in a template,
// 38 lines of Chinese and figures in a named Song font with a DeltaX for every character, a QR
// code image and a seal (a transparent PNG inside a version 4 signature value).
QByteArray typical_ofd() {
    auto xml = [](const char* root, const QByteArray& body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:") + root +
               " xmlns:ofd=\"http://www.ofdspec.org/2016\">" + body + "</ofd:" + root + ">";
    };
    auto n = [](double v) { return QByteArray::number(v, 'f', 3); };
    QByteArray form;
    for (int i = 0; i < 40; ++i)
        form +=
            "<ofd:PathObject ID=\"1\" Boundary=\"0 0 210 140\" LineWidth=\"0.25\">"
            "<ofd:StrokeColor Value=\"128 0 0\"/><ofd:AbbreviatedData>M 10 " +
            n(10 + i * 3) + " L 200 " + n(10 + i * 3) + "</ofd:AbbreviatedData></ofd:PathObject>";
    for (int i = 0; i < 12; ++i)
        form +=
            "<ofd:PathObject ID=\"1\" Boundary=\"0 0 210 140\" LineWidth=\"0.25\">"
            "<ofd:StrokeColor Value=\"128 0 0\"/><ofd:AbbreviatedData>M " +
            n(10 + i * 17) + " 10 L " + n(10 + i * 17) +
            " 127</ofd:AbbreviatedData>"
            "</ofd:PathObject>";
    const QString line =
        QStringLiteral("项目名称 *信息技术服务*软件维护费 数量 1 单价 1234.56 税率 13%");
    QByteArray page;
    for (int i = 0; i < 38; ++i) {
        QByteArray deltas;
        for (qsizetype c = 1; c < line.size(); ++c)
            deltas += (line[c - 1].unicode() > 0x2e80 ? "3.175 " : "1.588 ");
        page += "<ofd:TextObject ID=\"2\" Boundary=\"12 " + n(10 + i * 3) +
                " 150 3\" Font=\"1\" Size=\"3.175\"><ofd:FillColor Value=\"0 0 0\"/>"
                "<ofd:TextCode X=\"0\" Y=\"2.6\" DeltaX=\"" +
                deltas.trimmed() + "\">" + line.toUtf8() + "</ofd:TextCode></ofd:TextObject>";
    }
    page +=
        "<ofd:ImageObject ID=\"3\" Boundary=\"170 100 25 25\" CTM=\"25 0 0 25 0 0\" "
        "ResourceID=\"4\"/>";
    QImage qr(41, 41, QImage::Format_Mono);
    std::mt19937 rng(7);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) qr.setPixel(x, y, rng() & 1);
    QImage seal(472, 315, QImage::Format_ARGB32);
    seal.fill(Qt::transparent);
    for (int y = 0; y < seal.height(); ++y)
        for (int x = 0; x < seal.width(); ++x) {
            const double dx = (x - 236) / 230.0, dy = (y - 157) / 150.0, r = dx * dx + dy * dy;
            if (r > 0.85 && r < 1) seal.setPixel(x, y, qRgba(210, 20, 20, 230));
        }
    auto der = [](char tag, const QByteArray& c) {
        QByteArray out(1, tag);
        out += char(0x84);
        for (int s = 24; s >= 0; s -= 8) out += char((c.size() >> s) & 0xff);
        return out + c;
    };
    const QByteArray picture = der(
        0x30, der(0x16, "png") + der(0x04, png_of(seal)) + der(0x02, "\x28") + der(0x02, "\x1e"));
    const QByteArray info = der(0x30, der(0x30, der(0x16, "ES") + der(0x02, "\x04")) +
                                          der(0x16, "id") + der(0x30, der(0x02, "\x01")) + picture);
    const QByteArray signed_value =
        der(0x30,
            der(0x30, der(0x02, "\x04") + der(0x30, info + der(0x04, "cert"))) + der(0x04, "cert"));
    return stored_zip({
        {"OFD.xml", xml("OFD",
                        "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                        "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>"
                        "</ofd:DocBody>")},
        {"Doc_0/Document.xml",
         xml("Document",
             "<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 210 140"
             "</ofd:PhysicalBox></ofd:PageArea><ofd:PublicRes>PublicRes.xml"
             "</ofd:PublicRes><ofd:TemplatePage ID=\"9\" BaseLoc=\"Tpl.xml\"/>"
             "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"8\" BaseLoc=\"Page.xml\"/>"
             "</ofd:Pages>")},
        {"Doc_0/PublicRes.xml",
         xml("Res",
             "<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"宋体\"/></ofd:Fonts>"
             "<ofd:MultiMedias><ofd:MultiMedia ID=\"4\" Type=\"Image\">"
             "<ofd:MediaFile>qr.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>")},
        {"Doc_0/qr.png", png_of(qr)},
        {"Doc_0/Tpl.xml",
         xml("Page", "<ofd:Content><ofd:Layer ID=\"5\">" + form + "</ofd:Layer></ofd:Content>")},
        {"Doc_0/Page.xml", xml("Page",
                               "<ofd:Template TemplateID=\"9\"/><ofd:Content>"
                               "<ofd:Layer ID=\"6\">" +
                                   page + "</ofd:Layer></ofd:Content>")},
        {"Doc_0/Signs/Signatures.xml",
         xml("Signatures", "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>")},
        {"Doc_0/Signs/Sign_0/Signature.xml",
         xml("Signature",
             "<ofd:SignedInfo><ofd:StampAnnot ID=\"1\" PageRef=\"8\" "
             "Boundary=\"140 95 40 26.7\"/></ofd:SignedInfo>"
             "<ofd:SignedValue>SignedValue.dat</ofd:SignedValue>")},
        {"Doc_0/Signs/Sign_0/SignedValue.dat", signed_value},
    });
}

struct Inputs {
    QTemporaryDir tmp;
    QString png, jpeg, pdf, ofd;

    Inputs() {
        const QString real = qEnvironmentVariable("PLENVOR_BENCH_INPUTS");
        if (!real.isEmpty()) {
            png = real + "/inv_png/inv_000.png";
            jpeg = real + "/ticket/" + QDir(real + "/ticket").entryList({"*.jpg"}).value(0);
            pdf = real + "/inv_pdf/inv_000.pdf";
            ofd = real + "/inv_ofd/" + QDir(real + "/inv_ofd").entryList({"*.ofd"}).value(0);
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
        ofd = tmp.path() + "/invoice.ofd";
        QFile o(ofd);
        if (o.open(QIODevice::WriteOnly)) o.write(typical_ofd());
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

void BM_OfdToImage(benchmark::State& state) {
    const QString path = inputs().ofd;
    for (auto _ : state) benchmark::DoNotOptimize(ofd_to_image(path));
}
BENCHMARK(BM_OfdToImage)->Unit(benchmark::kMillisecond);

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

#include "io/pdf_file.h"

#include <cerrno>
#include <cstdio>

#include "core/geometry.h"

namespace plenvor {

namespace {

constexpr int kCatalog = 1;
constexpr int kPageTree = 2;

// Up to 4 decimals and no trailing zeros: 595.2 rather than 595.2000.
QByteArray number(double value) {
    QByteArray s = QByteArray::number(value, 'f', 4);
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

// Points for a length in page pixels: 2480 px -> "595.2".
QByteArray points(int pixels) { return number(px_to_pt(pixels)); }

QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

QByteArray image_name(size_t piece) { return "Im" + QByteArray::number(qulonglong(piece)); }

// The operators that draw image `name` over the pixels `box` of a page `page_height` pixels
// high (PDF's y runs up from the bottom). Most such positions are not exact in binary, and
// renderers widen an image to every pixel it touches: an edge a hair outside its pixel
// boundary would take in the next row or column and stretch the image by one. Each edge is
// therefore drawn 1/1000 pt (1/240 px) inside its boundary, far more than the reader's
// rounding error and far less than what snaps it to the next pixel.
QByteArray draw_image(const QByteArray& name, const QRect& box, int page_height) {
    constexpr double kInset = 0.001;
    const double scale = px_to_pt(1);
    return "q " + number(box.width() * scale - 2 * kInset) + " 0 0 " +
           number(box.height() * scale - 2 * kInset) + ' ' + number(box.x() * scale + kInset) +
           ' ' + number((page_height - box.y() - box.height()) * scale + kInset) + " cm /" + name +
           " Do Q\n";
}

}  // namespace

PdfFile::PdfFile(QFileDevice& out) : out_(out), offsets_(3, 0) {
    // The second line's bytes above 127 tell transfer programs that the file is binary.
    write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

void PdfFile::add_page(const EncodedPage& page) {
    QByteArray xobjects, content;
    for (size_t i = 0; i < page.pieces.size(); ++i) {
        const EncodedPiece& piece = page.pieces[i];
        const int image = new_object();
        write_stream(image,
                     "/Type/XObject/Subtype/Image/Width " + QByteArray::number(piece.box.width()) +
                         "/Height " + QByteArray::number(piece.box.height()) +
                         "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter" +
                         (piece.codec == Codec::Jpeg ? "/DCTDecode" : "/FlateDecode"),
                     piece.data.data(), piece.data.size());
        xobjects += '/' + image_name(i) + ' ' + ref(image);
        content += draw_image(image_name(i), piece.box, page.height);
    }
    const int contents = new_object();
    write_stream(contents, {}, reinterpret_cast<const unsigned char*>(content.constData()),
                 size_t(content.size()));
    const int page_object = new_object();
    begin_object(page_object);
    write("<</Type/Page/Parent " + ref(kPageTree) + "/MediaBox[0 0 " + points(page.width) + ' ' +
          points(page.height) + "]/Resources<<" +
          (xobjects.isEmpty() ? QByteArray() : "/XObject<<" + xobjects + ">>") + ">>/Contents " +
          ref(contents) + ">>\nendobj\n");
    page_objects_.push_back(page_object);
}

void PdfFile::finish(const QByteArray& producer) {
    QByteArray kids;
    for (int object : page_objects_) kids += (kids.isEmpty() ? "" : " ") + ref(object);
    begin_object(kPageTree);
    write("<</Type/Pages/Count " + QByteArray::number(qsizetype(page_objects_.size())) + "/Kids[" +
          kids + "]>>\nendobj\n");
    begin_object(kCatalog);
    write("<</Type/Catalog/Pages " + ref(kPageTree) + ">>\nendobj\n");
    // The trailer may name the document's information only by reference.
    const int info = new_object();
    begin_object(info);
    write("<</Producer(" + producer + ")/Creator(" + producer + ")>>\nendobj\n");

    const int64_t xref = written_;
    QByteArray table =
        "xref\n0 " + QByteArray::number(qsizetype(offsets_.size())) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(offsets_[i]));
        table += entry;
    }
    write(table + "trailer\n<</Size " + QByteArray::number(qsizetype(offsets_.size())) + "/Info " +
          ref(info) + "/Root " + ref(kCatalog) + ">>\nstartxref\n" +
          QByteArray::number(qint64(xref)) + "\n%%EOF\n");
}

int PdfFile::new_object() {
    offsets_.push_back(0);
    return int(offsets_.size()) - 1;
}

void PdfFile::begin_object(int number) {
    offsets_[size_t(number)] = written_;
    write(QByteArray::number(number) + " 0 obj\n");
}

void PdfFile::write_stream(int number, const QByteArray& dict_entries, const unsigned char* data,
                           size_t size) {
    begin_object(number);
    write("<<" + dict_entries + "/Length " + QByteArray::number(qulonglong(size)) + ">>\nstream\n");
    write(reinterpret_cast<const char*>(data), size);
    write("\nendstream\nendobj\n");
}

void PdfFile::write(const char* data, size_t size) {
    if (size == 0) return;
    errno = 0;
    const qint64 done = out_.write(data, qint64(size));
    if (done != qint64(size)) throw FileWriteFailed{errno};
    written_ += done;
}

}  // namespace plenvor

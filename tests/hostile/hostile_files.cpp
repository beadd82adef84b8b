#include "hostile_files.h"

#include <zlib.h>

#include <QtEndian>
#include <stdexcept>

namespace plenvor::hostile {

namespace {

QByteArray deflated(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(qsizetype(size));
    return out;
}

const QByteArray kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

// A page of A4 whose content is `content` and whose resources are `resources`, objects 1 to 4.
QByteArray page_pdf(const QByteArray& content, const QByteArray& resources,
                    const std::vector<QByteArray>& more = {}) {
    std::vector<QByteArray> objects = {
        kCatalog, kPages,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources +
            " /Contents 4 0 R >>",
        stream_object("<<", content)};
    objects.insert(objects.end(), more.begin(), more.end());
    return pdf_of(objects);
}

// Form XObjects 5, 6, ... `depth` deep, each drawing the next `fan_out` times; the last one
// fills a rectangle. `group` makes each a transparency group.
QByteArray nested_forms(int depth, int fan_out, bool group) {
    std::vector<QByteArray> forms;
    for (int i = 0; i < depth; ++i) {
        const int self = 5 + i, next = self + 1;
        QByteArray content, resources = "<< >>";
        if (i + 1 < depth) {
            for (int k = 0; k < fan_out; ++k) content += "/F Do\n";
            resources = "<< /XObject << /F " + QByteArray::number(next) + " 0 R >> >>";
        } else {
            content = "0 0 1 rg 10 10 500 700 re f\n";
        }
        QByteArray dict =
            "<< /Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources " + resources;
        if (group) dict += " /Group << /S /Transparency /I true >>";
        forms.push_back(stream_object(dict, content));
    }
    return page_pdf("/F Do\n", "<< /XObject << /F 5 0 R >> >>", forms);
}

void put16(QByteArray& b, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}
void put32(QByteArray& b, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}
void put32be(QByteArray& b, quint32 v) {
    const quint32 be = qToBigEndian(v);
    b.append(reinterpret_cast<const char*>(&be), 4);
}

// A deflate-compressed TIFF of w x h pixels of `channels` samples of `bits` each, every strip of
// `rows` rows the same (black) data stored once.
QByteArray tiff(quint32 w, quint32 h, int channels, int bits) {
    const quint32 rows = 64;
    const QByteArray strip = deflated(QByteArray(qsizetype(w) * channels * bits / 8 * rows, '\0'));
    const quint32 strips = (h + rows - 1) / rows;
    QByteArray f = "II*";
    f.append('\0');
    put32(f, 8);
    // Laid out after the entries: bits per sample, strip offsets, strip byte counts, the strip.
    const int entries = 11 + (channels == 4 ? 1 : 0);
    const quint32 ifd_size = 2 + 12 * entries + 4;
    const quint32 bits_at = 8 + ifd_size, offsets_at = bits_at + 2 * channels;
    const quint32 counts_at = offsets_at + 4 * strips, strip_at = counts_at + 4 * strips;
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(f, tag);
        put16(f, type);
        put32(f, count);
        if (type == 3 && count == 1) {
            put16(f, quint16(value));
            put16(f, 0);
        } else {
            put32(f, value);
        }
    };
    put16(f, quint16(entries));
    entry(256, 4, 1, w);
    entry(257, 4, 1, h);
    entry(258, 3, quint32(channels), bits_at);
    entry(259, 3, 1, 8);  // deflate
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, strips, offsets_at);
    entry(277, 3, 1, quint32(channels));
    entry(278, 4, 1, rows);
    entry(279, 4, strips, counts_at);
    entry(284, 3, 1, 1);                     // contiguous samples
    if (channels == 4) entry(338, 3, 1, 2);  // unassociated alpha
    entry(339, 3, 1, 1);                     // unsigned integers
    put32(f, 0);
    for (int c = 0; c < channels; ++c) put16(f, quint16(bits));
    for (quint32 s = 0; s < strips; ++s) put32(f, strip_at);
    for (quint32 s = 0; s < strips; ++s) put32(f, quint32(strip.size()));
    f += strip;
    return f;
}

void png_chunk(QByteArray& f, const char* type, const QByteArray& data) {
    put32be(f, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    f += body;
    put32be(f,
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// An 8-bit RGB PNG of w x h black pixels, deflated row by row so that it is made in little memory.
QByteArray png(quint32 w, quint32 h) {
    QByteArray f("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr;
    put32be(ihdr, w);
    put32be(ihdr, h);
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    png_chunk(f, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(qsizetype(w) * 3 + 1, '\0');
    QByteArray idat;
    char buffer[1 << 16];
    for (quint32 y = 0; y <= h; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = y < h ? uInt(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            idat.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    png_chunk(f, "IDAT", idat);
    png_chunk(f, "IEND", {});
    return f;
}

}  // namespace

QByteArray stream_object(const QByteArray& dict, const QByteArray& data) {
    return dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

QByteArray pdf_of(const std::vector<QByteArray>& objects) {
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out +=
        "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray pdf_with_page_object(const QByteArray& page) {
    return pdf_of({kCatalog, kPages, page, stream_object("<<", "1 0 0 rg 0 0 595 842 re f")});
}

std::vector<Case> unreadable_page_pdfs() {
    const QByteArray head = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R";
    return {
        {"syntax-in-page.pdf", pdf_with_page_object(head + " /Foo <</Bar 1 >>")},
        {"unclosed-array.pdf", pdf_with_page_object(head + " /Foo [1 2 3 >>")},
        {"deep-array.pdf", pdf_with_page_object(head + " /Deep " + QByteArray(300, '[') +
                                                QByteArray(300, ']') + " >>")},
        {"kids-not-a-reference.pdf",
         pdf_of({kCatalog, "<< /Type /Pages /Kids [42] /Count 1 >>", head + " >>",
                 stream_object("<<", "1 0 0 rg 0 0 595 842 re f")})},
    };
}

std::vector<Case> pdf_bombs() {
    QByteArray clips;
    for (int i = 0; i < 100; ++i) clips += QByteArray::number(i) + " 0 m 595 0 l 300 842 l h W n\n";
    clips += "0 0 1 rg 0 0 595 842 re f\n";
    // An inline image that claims 20000 x 20000 RGB pixels and holds 10 bytes.
    const QByteArray inline_image =
        "q 595 0 0 842 0 0 cm BI /W 20000 /H 20000 /CS /RGB /BPC 8 ID "
        "0123456789 EI Q\n";
    // An embedded JBIG2 stream whose page information segment claims 100000 x 100000 pixels.
    QByteArray jbig2;
    put32be(jbig2, 0);                       // segment number
    jbig2 += QByteArray("\x30\x00\x01", 3);  // page information, no referrals, page 1
    put32be(jbig2, 19);                      // data length
    put32be(jbig2, 100000);                  // width
    put32be(jbig2, 100000);                  // height
    put32be(jbig2, 0);                       // resolutions
    put32be(jbig2, 0);
    jbig2 += QByteArray("\x00\x00\x00", 3);  // flags, no striping
    const QByteArray jbig2_image = stream_object(
        "<< /Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
        "/BitsPerComponent 1 /Filter /JBIG2Decode",
        jbig2);
    // A JPEG 2000 codestream whose header (SIZ) claims 40000 x 40000 grey pixels, one tile, no
    // data; the image dictionary says 100 x 100.
    QByteArray jpx("\xFF\x4F\xFF\x51", 4);
    jpx += QByteArray("\x00\x29\x00\x00", 4);  // Lsiz 41, Rsiz
    for (quint32 v : {40000u, 40000u, 0u, 0u, 40000u, 40000u, 0u, 0u}) put32be(jpx, v);
    jpx += QByteArray("\x00\x01\x07\x01\x01", 5);  // one 8-bit component
    jpx += QByteArray("\xFF\x52\x00\x0C\x00\x00\x00\x01\x00\x00\x04\x04\x00\x01", 14);  // COD
    jpx += QByteArray("\xFF\x5C\x00\x04\x40\x40", 6);                                   // QCD
    jpx += QByteArray("\xFF\x90\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x01", 12);          // SOT
    jpx += QByteArray("\xFF\x93", 2) + QByteArray(16, '\0') + QByteArray("\xFF\xD9", 2);
    const QByteArray jpx_image = stream_object(
        "<< /Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /JPXDecode",
        jpx);
    return {
        {"forms-40-deep-twice.pdf", nested_forms(40, 2, false)},
        {"jpx-40000.pdf",
         page_pdf("q 595 0 0 842 0 0 cm /I Do Q\n", "<< /XObject << /I 5 0 R >> >>", {jpx_image})},
        {"clips-100-nested.pdf", page_pdf(clips, "<< >>")},
        {"groups-60-nested.pdf", nested_forms(60, 1, true)},
        {"inline-image-20000.pdf", page_pdf(inline_image, "<< >>")},
        {"jbig2-100000.pdf", page_pdf("q 595 0 0 842 0 0 cm /I Do Q\n",
                                      "<< /XObject << /I 5 0 R >> >>", {jbig2_image})},
    };
}

std::vector<Case> large_images() {
    return {
        {"rgba16-13000.tiff", tiff(13000, 13000, 4, 16)},
        {"rgb8-13000.tiff", tiff(13000, 13000, 3, 8)},
        {"rgb8-13000.png", png(13000, 13000)},
    };
}

}  // namespace plenvor::hostile

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QProcess>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <zlib.h>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "io/mupdf_context.h"

namespace plenvor::test {

UnicodeDir::UnicodeDir() : sub_(QStringLiteral("发票 扫描件 🧾")) {
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(sub_))
        throw std::runtime_error("cannot create a temporary folder");
}

QString UnicodeDir::path(const QString& name) const {
    return dir_.path() + u'/' + sub_ + u'/' + name;
}

QImage solid(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}

QImage noisy_page(int w, int h, unsigned seed) {
    QImage img(w, h, QImage::Format_RGB888);
    quint32 state = seed * 2654435761u + 1;
    auto noise = [&] {  // roughly normal, sigma ~3
        state = state * 1664525u + 1013904223u;
        const int sum = int(state & 0xff) + int((state >> 8) & 0xff) + int((state >> 16) & 0xff) +
                        int(state >> 24);
        return (sum - 510) / 48;
    };
    // Scanner noise is mostly in brightness and, after scaling to the page, spread over
    // neighbouring pixels: one value per 2 x 2 block, the same in all three channels.
    std::vector<int> grain(size_t(w / 2 + 1));
    for (int y = 0; y < h; ++y) {
        if (y % 2 == 0)
            for (int& g : grain) g = noise();
        uchar* row = img.scanLine(y);
        const bool text_line = (y / 40) % 3 == 1;
        for (int x = 0; x < w; ++x) {
            int base[3] = {244, 242, 238};
            if (text_line && (x / 23) % 4 != 3 && x > w / 10 && x < w * 9 / 10)
                base[0] = base[1] = base[2] = 45;
            if (x > w / 2 && x < w / 2 + w / 8 && y > h / 3 && y < h / 3 + w / 8)
                base[0] = 205, base[1] = 40, base[2] = 35;
            const int g = grain[size_t(x / 2)];
            for (int c = 0; c < 3; ++c) row[3 * x + c] = uchar(std::clamp(base[c] + g, 0, 255));
        }
    }
    return img;
}

qint64 peer_jpeg_size(const QImage& img) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = JDIMENSION(img.width());
    cinfo.image_height = JDIMENSION(img.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);  // 4:2:0
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(img.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(buf);
    return qint64(size);
}

double psnr(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) throw std::runtime_error("psnr: sizes differ");
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int i = 0; i < a.width() * 3; ++i) {
            const double d = double(p[i]) - q[i];
            sum += d * d;
        }
    }
    const double mse = sum / (double(a.width()) * a.height() * 3);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

void write_bytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray read_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void save_image(const QImage& img, const QString& path, const char* format, int quality) {
    QImageWriter writer(path, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(img))
        throw std::runtime_error("cannot save " + path.toStdString() + ": " +
                                 writer.errorString().toStdString());
}

void truncate_file(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.resize(size)) throw std::runtime_error("cannot truncate " + path.toStdString());
}

QByteArray png_header_only(quint32 w, quint32 h) {
    QByteArray chunk("IHDR");
    char data[13] = {};
    qToBigEndian(w, data);
    qToBigEndian(h, data + 4);
    data[8] = 8;  // bit depth
    data[9] = 2;  // RGB
    chunk.append(data, 13);
    char be[4];
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(quint32(13), be);
    png.append(be, 4).append(chunk);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), 17)), be);
    png.append(be, 4);
    return png;
}

void write_tiff_pages(const QString& path, const std::vector<QImage>& pages) {
    // Directories first, pixels after them, so a cut file loses pixels, not directories.
    constexpr quint32 kEntries = 10, kIfdSize = 2 + 12 * kEntries + 4, kBps = 6;
    QByteArray out("II*\0\x08\0\0\0", 8);
    quint32 data_at = 8 + quint32(pages.size()) * (kIfdSize + kBps);
    char buf[12];
    for (size_t i = 0; i < pages.size(); ++i) {
        const quint32 w = quint32(pages[i].width()), h = quint32(pages[i].height());
        const quint32 ifd_at = quint32(out.size());
        const quint32 bps_at = ifd_at + kIfdSize;
        struct Entry {
            quint16 tag, type;
            quint32 count, value;
        };
        const Entry entries[kEntries] = {
            {256, 4, 1, w},         {257, 4, 1, h},       {258, 3, 3, bps_at}, {259, 3, 1, 1},
            {262, 3, 1, 2},         {273, 4, 1, data_at}, {277, 3, 1, 3},      {278, 4, 1, h},
            {279, 4, 1, w * h * 3}, {284, 3, 1, 1},
        };
        qToLittleEndian(quint16(kEntries), buf);
        out.append(buf, 2);
        for (const Entry& e : entries) {
            qToLittleEndian(e.tag, buf);
            qToLittleEndian(e.type, buf + 2);
            qToLittleEndian(e.count, buf + 4);
            if (e.type == 3 && e.count == 1) {
                qToLittleEndian(quint16(e.value), buf + 8);
                buf[10] = buf[11] = 0;
            } else {
                qToLittleEndian(e.value, buf + 8);
            }
            out.append(buf, 12);
        }
        qToLittleEndian(i + 1 < pages.size() ? bps_at + kBps : 0u, buf);
        out.append(buf, 4);
        out.append("\x08\0\x08\0\x08\0", 6);
        data_at += w * h * 3;
    }
    for (const QImage& img : pages)
        for (int y = 0; y < img.height(); ++y)
            out.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 3);
    write_bytes(path, out);
}

void write_cmyk_jpeg(const QString& path, int w, int h, const unsigned char cmyk[4]) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_CMYK);  // writes an Adobe marker
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(w) * 4);
    for (int x = 0; x < w; ++x) std::memcpy(&row[size_t(x) * 4], cmyk, 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    write_bytes(path, QByteArray(reinterpret_cast<const char*>(buf), qsizetype(size)));
    std::free(buf);
}

void write_pdf(const QString& path, const std::vector<PdfPage>& pages, const char* user_password,
               const char* owner_password) {
    const QByteArray file = path.toUtf8();
    MuPdfContext mu;
    pdf_document* doc = nullptr;
    const bool ok = mu.attempt([&](fz_context* ctx) {
        doc = pdf_create_document(ctx);
        for (const PdfPage& p : pages) {
            char content[128];
            std::snprintf(content, sizeof content, "%.3f %.3f %.3f rg 0 0 %.2f %.2f re f\n",
                          p.fill.redF(), p.fill.greenF(), p.fill.blueF(), p.w_pt, p.h_pt);
            fz_buffer* buf = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(content), std::strlen(content));
            pdf_obj* res = pdf_new_dict(ctx, doc, 1);
            pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, p.w_pt, p.h_pt), 0, res, buf);
            fz_drop_buffer(ctx, buf);
            pdf_drop_obj(ctx, res);
            if (p.stamp) {
                const char* ap_text = "0 0 1 rg 0 0 100 100 re f\n";
                fz_buffer* ap_buf = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(ap_text), std::strlen(ap_text));
                pdf_obj* ap = pdf_new_dict(ctx, doc, 4);
                pdf_dict_put(ctx, ap, PDF_NAME(Type), PDF_NAME(XObject));
                pdf_dict_put(ctx, ap, PDF_NAME(Subtype), PDF_NAME(Form));
                pdf_dict_put_rect(ctx, ap, PDF_NAME(BBox), fz_make_rect(0, 0, 100, 100));
                pdf_obj* ap_ref = pdf_add_stream(ctx, doc, ap_buf, ap, 0);
                fz_drop_buffer(ctx, ap_buf);
                pdf_drop_obj(ctx, ap);
                pdf_obj* annot = pdf_new_dict(ctx, doc, 6);
                pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
                pdf_dict_put(ctx, annot, PDF_NAME(Subtype), PDF_NAME(Stamp));
                pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), fz_make_rect(20, 20, 120, 120));
                pdf_dict_put_int(ctx, annot, PDF_NAME(F), 4);  // print
                pdf_obj* apd = pdf_dict_put_dict(ctx, annot, PDF_NAME(AP), 1);
                pdf_dict_put_drop(ctx, apd, PDF_NAME(N), ap_ref);
                pdf_obj* annot_ref = pdf_add_object_drop(ctx, doc, annot);
                pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
                pdf_array_push_drop(ctx, annots, annot_ref);
            }
            pdf_insert_page(ctx, doc, -1, page);
            pdf_drop_obj(ctx, page);
        }
        pdf_write_options opts = pdf_default_write_options;
        if (user_password) {
            opts.do_encrypt = PDF_ENCRYPT_AES_256;
            std::snprintf(opts.upwd_utf8, sizeof opts.upwd_utf8, "%s", user_password);
            std::snprintf(opts.opwd_utf8, sizeof opts.opwd_utf8, "%s",
                          owner_password ? owner_password : user_password);
            opts.permissions = -1;
        }
        pdf_save_document(ctx, doc, file.constData(), &opts);
    });
    pdf_drop_document(mu.get(), doc);
    if (!ok) throw std::runtime_error("cannot write test PDF " + path.toStdString());
}

QImage render_page(const QString& path, int index) {
    const QByteArray file = path.toUtf8();
    MuPdfContext mu;
    fz_document* doc = nullptr;
    fz_pixmap* pix = nullptr;
    mu.attempt([&](fz_context* ctx) {
        fz_register_document_handlers(ctx);
        doc = fz_open_document(ctx, file.constData());
        pix = fz_new_pixmap_from_page_number(ctx, doc, index, fz_scale(300 / 72.0f, 300 / 72.0f),
                                             fz_device_rgb(ctx), 0);
    });
    fz_context* ctx = mu.get();
    QImage img;
    if (pix) {
        img = QImage(fz_pixmap_width(ctx, pix), fz_pixmap_height(ctx, pix), QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(img.scanLine(y),
                        fz_pixmap_samples(ctx, pix) + y * fz_pixmap_stride(ctx, pix),
                        size_t(img.width()) * 3);
    }
    fz_drop_pixmap(ctx, pix);
    fz_drop_document(ctx, doc);
    if (img.isNull()) throw std::runtime_error("cannot render " + path.toStdString());
    return img;
}

QByteArray run_tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(program.toStdString() +
                                 " failed: " + p.readAllStandardError().toStdString());
    return p.readAllStandardOutput();
}

}  // namespace plenvor::test

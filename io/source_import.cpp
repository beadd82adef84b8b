#include "source_import.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "core/image_alloc.h"
#include "io/jpeg_codec.h"
#include "io/png_fast.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include "core/image_ops.h"

namespace plenvor {

QString file_extension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    int start = 0;
    while (start < name.size() && name[start] == u'.') ++start;
    const int dot = name.lastIndexOf(u'.');
    if (dot < start) return {};
    return name.mid(dot).toLower();
}

QString source_label(const QString& path, bool is_pdf) {
    const QString name = QFileInfo(path).fileName();
    return is_pdf ? name + QStringLiteral(" [PDF]") : name;
}

QString import_filter() {
    return QStringLiteral("图片/PDF (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf);;所有文件 (*.*)");
}

QString open_failure_text(const QString& path, const QString& reason) {
    return QStringLiteral("无法打开:\n%1\n%2").arg(path, reason);
}

QImage open_source_image(const QString& path) {
    if (file_extension(path) == QStringLiteral(".pdf")) return pdf_to_image(path);
    return decode_image_file(path);
}

namespace {

[[noreturn]] void refuse(const QString& reason) { throw ImportError(reason.toStdString()); }

QString pixel_limit_text() { return QLocale(QLocale::English).toString(MAX_IMAGE_PIXELS); }

// The size check shared by every route, made from the header before any pixel is decoded.
void check_pixel_count(qint64 w, qint64 h) {
    if (w <= 0 || h <= 0) refuse(QStringLiteral("图片尺寸无效：%1 × %2 像素").arg(w).arg(h));
    if (w * h > MAX_IMAGE_PIXELS) {
        refuse(QStringLiteral("图片过大：%1 × %2 像素，超过 %3 像素的上限")
                   .arg(w)
                   .arg(h)
                   .arg(pixel_limit_text()));
    }
}

// --- JPEG through libjpeg-turbo -------------------------------------------------------------
//
// libjpeg reports errors by calling error_exit, which must not return; we longjmp back to the
// function that called into the library. Those functions hold only trivially destructible
// locals, so the jump skips no destructor. Warnings (a truncated file, corrupt entropy data)
// are promoted to errors: libjpeg would otherwise fill the missing part with grey and carry on.

// Feeds libjpeg from an open QFile in 64 KiB reads, so the file is never held whole.
struct JpegSource {
    jpeg_source_mgr mgr;
    QFile* file;
    JOCTET buffer[64 * 1024];
};

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void jpeg_src_init(j_decompress_ptr) {}
void jpeg_src_term(j_decompress_ptr) {}

boolean jpeg_src_fill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    const qint64 n = src->file->read(reinterpret_cast<char*>(src->buffer), sizeof src->buffer);
    if (n <= 0) {
        // The stock sources insert a fake EOI here and warn; the warning becomes our error.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->mgr.next_input_byte = kFakeEoi;
        src->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = size_t(n);
    return TRUE;
}

void jpeg_src_skip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > long(src->mgr.bytes_in_buffer)) {
        count -= long(src->mgr.bytes_in_buffer);
        jpeg_src_fill(cinfo);
    }
    if (count > 0) {
        src->mgr.next_input_byte += count;
        src->mgr.bytes_in_buffer -= size_t(count);
    }
}

struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegSource src;
};

// Reads the header and chooses the output colour space. False on failure, err.message set.
bool jpeg_open(JpegDecoder& d, QFile* file) {
    d.cinfo.err = jpeg_error_handler(d.err, true);
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.src.file = file;
    d.src.mgr.init_source = jpeg_src_init;
    d.src.mgr.fill_input_buffer = jpeg_src_fill;
    d.src.mgr.skip_input_data = jpeg_src_skip;
    d.src.mgr.resync_to_restart = jpeg_resync_to_restart;
    d.src.mgr.term_source = jpeg_src_term;
    d.src.mgr.bytes_in_buffer = 0;
    d.src.mgr.next_input_byte = nullptr;
    d.cinfo.src = &d.src.mgr;
    jpeg_read_header(&d.cinfo, TRUE);
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    return true;
}

// CMYK as Photoshop stores it in JPEG (with an Adobe marker) is inverted: 255 means no ink.
// A plain conversion without a colour profile is what a viewer without colour management shows.
void cmyk_row_to_rgb(const JSAMPLE* in, uchar* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[0] = uchar((c * k + 127) / 255);
        out[1] = uchar((m * k + 127) / 255);
        out[2] = uchar((y * k + 127) / 255);
    }
}

// Decodes into `bits` (rows `stride` apart). `row` is scratch space for one CMYK row.
bool jpeg_decode(JpegDecoder& d, uchar* bits, qsizetype stride, JSAMPLE* row) {
    if (setjmp(d.err.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    const bool inverted = d.cinfo.saw_Adobe_marker;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        uchar* dst = bits + stride * d.cinfo.output_scanline;
        JSAMPROW target = cmyk ? row : dst;
        jpeg_read_scanlines(&d.cinfo, &target, 1);
        if (cmyk) cmyk_row_to_rgb(row, dst, d.cinfo.output_width, inverted);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

QImage decode_jpeg(QFile& file) {
    auto d = std::make_unique<JpegDecoder>();
    QImage img;
    std::vector<JSAMPLE> cmyk_row;
    bool ok = jpeg_open(*d, &file);
    if (ok) {
        try {
            check_pixel_count(d->cinfo.image_width, d->cinfo.image_height);
            img = new_rgb_image(int(d->cinfo.image_width), int(d->cinfo.image_height));
            if (img.isNull()) refuse(QStringLiteral("内存不足，无法解码图片"));
            if (d->cinfo.out_color_space == JCS_CMYK) cmyk_row.resize(4 * d->cinfo.image_width);
        } catch (...) {
            jpeg_destroy_decompress(&d->cinfo);
            throw;
        }
        ok = jpeg_decode(*d, img.bits(), img.bytesPerLine(), cmyk_row.data());
    }
    jpeg_destroy_decompress(&d->cinfo);
    if (!ok) throw ImportError(d->err.message);
    return img;
}

// --- PNG through libpng ---------------------------------------------------------------------
//
// Same pattern as JPEG: libpng longjmps to png_jmpbuf on error, from functions that hold only
// trivially destructible locals. Warnings (a damaged ancillary chunk, a dubious colour profile)
// leave the pixels intact and are ignored.

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QFile* file = nullptr;
    char message[256] = {};
};

void png_fail(png_structp png, png_const_charp msg) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", msg);
    png_longjmp(png, 1);
}

void png_warn(png_structp, png_const_charp) {}

void png_read_from_file(png_structp png, png_bytep data, size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    const qint64 n = r->file->read(reinterpret_cast<char*>(data), qint64(length));
    if (n != qint64(length)) png_error(png, "PNG 文件不完整：数据提前结束");
}

// Reads the header and sets up the transformations to 8-bit RGB.
bool png_open(PngReader& r, png_uint_32* w, png_uint_32* h) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, png_read_from_file);
    png_read_info(r.png, r.info);
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, w, h, &depth, &color, &interlace, nullptr, nullptr);
    // No png_set_gamma and no colour-management calls: the stored values are taken as they
    // are. The tRNS chunk is not expanded, so transparent pixels keep their stored colour.
    if (depth == 16) png_set_strip_16(r.png);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    png_set_strip_alpha(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_channels(r.png, r.info) != 3 || png_get_bit_depth(r.png, r.info) != 8)
        png_error(r.png, "unsupported PNG pixel layout");
    return true;
}

bool png_decode(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    // The last IDAT chunk is consumed, CRC included, with the last row; a file cut short
    // anywhere in the pixel data fails here. Chunks after the image are not read.
    png_read_image(r.png, rows);
    return true;
}

QImage decode_png(QFile& file) {
    // The size from IHDR, which must come first, before libpng reads on to the first IDAT.
    const QByteArray head = file.peek(24);
    if (head.size() == 24 && head.mid(12, 4) == "IHDR")
        check_pixel_count(qFromBigEndian<quint32>(head.constData() + 16),
                          qFromBigEndian<quint32>(head.constData() + 20));
    // The common scanner layouts go through the fast path; the file is read whole for it, which
    // is bounded for any file whose pixel count passed the check above.
    constexpr qint64 kFastPathMaxFileSize = qint64(1) << 30;
    if (file.size() <= kFastPathMaxFileSize) {
        if (std::optional<QImage> img = decode_png_fast(file)) return *std::move(img);
        file.seek(0);
    }
    PngReader r;
    r.file = &file;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, png_fail, png_warn);
    if (!r.png) refuse(QStringLiteral("内存不足，无法解码图片"));
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        png_destroy_read_struct(&r.png, nullptr, nullptr);
        refuse(QStringLiteral("内存不足，无法解码图片"));
    }
    QImage img;
    std::vector<png_bytep> rows;
    png_uint_32 w = 0, h = 0;
    bool ok = png_open(r, &w, &h);
    if (ok) {
        try {
            check_pixel_count(w, h);
            img = new_rgb_image(int(w), int(h));
            if (img.isNull()) refuse(QStringLiteral("内存不足，无法解码图片"));
            rows.resize(h);
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.scanLine(int(y));
        } catch (...) {
            png_destroy_read_struct(&r.png, &r.info, nullptr);
            throw;
        }
        ok = png_decode(r, rows.data());
    }
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    if (!ok) throw ImportError(r.message);
    return img;
}

// --- Everything else through Qt's image plugins ---------------------------------------------

void allow_large_images() {
    // Qt refuses images above 128 MiB by default. Our own check from the header is the real
    // limit; Qt's is set just above it for the widest pixel format its decoders produce
    // (16 bits per channel RGBA), as a backstop for formats whose size is unknown up front.
    static std::once_flag once;
    std::call_once(once, [] {
        const qint64 mib = (MAX_IMAGE_PIXELS * 8 + (1 << 20) - 1) >> 20;
        QImageReader::setAllocationLimit(int(mib));
    });
}

// Qt's BMP reader stops at the end of the data and returns the rows it never read as they were
// allocated, without an error. An uncompressed bitmap's size is fixed by its header, so a
// short file is recognised before decoding.
void check_bmp_complete(QFile& file) {
    const qint64 pos = file.pos();  // the reader has looked at the header already
    file.seek(0);
    const QByteArray h = file.read(54);
    file.seek(pos);
    if (h.size() < 54 || !h.startsWith("BM")) return;
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    const quint32 offset = u32(10), header = u32(14);
    if (header < 40) return;  // OS/2 bitmaps: left to Qt
    const qint64 width = qint32(u32(18));
    const qint64 height = std::abs(qint64(qint32(u32(22))));
    const quint16 bits = u16(28);
    const quint32 compression = u32(30);
    if (compression != 0 && compression != 3) return;  // RLE: Qt checks those streams itself
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (width > 0 && qint64(offset) + stride * height > file.size())
        refuse(QStringLiteral("BMP 文件不完整：数据提前结束"));
}

// Qt's GIF reader also returns a frame whose data ends early, the rest black. Walking the
// blocks up to the end of the first image's data finds the cut without decoding anything.
void check_gif_complete(QFile& file) {
    const qint64 pos = file.pos();
    file.seek(0);
    const QByteArray head = file.read(13);
    const qint64 size = file.size();
    auto byte_at = [&](qint64 at) -> int {
        char c = 0;
        return at < size && file.seek(at) && file.getChar(&c) ? int(uchar(c)) : -1;
    };
    // Skips a chain of data sub-blocks at `at`; returns the offset after its terminator, or -1
    // when the file ends first.
    auto skip_sub_blocks = [&](qint64 at) -> qint64 {
        for (;;) {
            const int len = byte_at(at);
            if (len < 0) return -1;
            at += 1 + len;
            if (len == 0) return at;
        }
    };
    bool truncated = false;
    if (head.size() == 13 && (head.startsWith("GIF87a") || head.startsWith("GIF89a"))) {
        const int flags = uchar(head[10]);
        qint64 at = 13 + ((flags & 0x80) ? 3 * (2 << (flags & 7)) : 0);
        for (;;) {
            const int block = byte_at(at);
            if (block == 0x21) {  // extension: label, then sub-blocks
                at = skip_sub_blocks(at + 2);
            } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data
                const int image_flags = byte_at(at + 9);
                if (image_flags < 0) {
                    truncated = true;
                    break;
                }
                at += 10 + ((image_flags & 0x80) ? 3 * (2 << (image_flags & 7)) : 0) + 1;
                truncated = skip_sub_blocks(at) < 0;
                break;
            } else {
                truncated = block < 0;  // anything else is Qt's to judge
                break;
            }
            if (at < 0) {
                truncated = true;
                break;
            }
        }
    }
    file.seek(pos);
    if (truncated) refuse(QStringLiteral("GIF 文件不完整：数据提前结束"));
}

QImage decode_with_qt(QFile& file) {
    allow_large_images();
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QSize size = reader.size();  // from the header, where the format has one
    if (size.isValid()) check_pixel_count(size.width(), size.height());
    check_bmp_complete(file);
    check_gif_complete(file);
    QImage img = reader.read();
    if (img.isNull()) refuse(reader.errorString());
    check_pixel_count(img.width(), img.height());
    return to_rgb888(img);
}

}  // namespace

QImage decode_image_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) refuse(file.errorString());
    const QByteArray magic = file.peek(8);
    if (magic.isEmpty()) refuse(QStringLiteral("文件是空的"));
    if (magic.startsWith("\xFF\xD8\xFF")) return decode_jpeg(file);
    if (magic.startsWith("\x89PNG\r\n\x1A\n")) return decode_png(file);
    return decode_with_qt(file);
}

// --- PDF through MuPDF ----------------------------------------------------------------------
//
// One fz_context per call keeps calls on different threads independent. fz_try is built on
// setjmp: the blocks below call only C functions, hold no C++ object with a destructor and
// never return from inside; results and failures are carried out in plain variables.

namespace {

void mupdf_quiet(void*, const char*) {}

enum class PdfRefusal { None, Password, NoPages, EmptyPage, TooLarge };

}  // namespace

QImage pdf_to_image(const QString& path, int dpi) {
    const QByteArray utf8 = path.toUtf8();  // MuPDF takes UTF-8 paths on every platform
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) refuse(QStringLiteral("内存不足，无法打开 PDF"));
    fz_set_warning_callback(ctx, mupdf_quiet, nullptr);
    fz_set_error_callback(ctx, mupdf_quiet, nullptr);

    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    PdfRefusal refusal = PdfRefusal::None;
    fz_irect box = {0, 0, 0, 0};
    const float scale = float(dpi) / 72.0f;
    const fz_matrix ctm = fz_scale(scale, scale);
    bool failed = false;
    char message[256] = {};
    fz_var(failed);
    fz_var(stream);
    fz_var(doc);
    fz_var(page);
    fz_var(refusal);
    fz_var(box);

    // Step 1: open, check, measure. Nothing large is allocated before the checks pass.
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
        stream = fz_open_file(ctx, utf8.constData());
        doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
        if (fz_needs_password(ctx, doc)) {
            refusal = PdfRefusal::Password;
        } else if (fz_count_pages(ctx, doc) < 1) {
            refusal = PdfRefusal::NoPages;
        } else {
            page = fz_load_page(ctx, doc, 0);
            // The same box fz_new_pixmap_from_page would allocate.
            box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, page), ctm));
            const qint64 w = qint64(box.x1) - box.x0, h = qint64(box.y1) - box.y0;
            if (w <= 0 || h <= 0)
                refusal = PdfRefusal::EmptyPage;
            else if (w * h > MAX_IMAGE_PIXELS)
                refusal = PdfRefusal::TooLarge;
        }
    }
    fz_catch(ctx) {
        failed = true;
        std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
    }

    QImage img;
    if (!failed && refusal == PdfRefusal::None) {
        img = new_rgb_image(box.x1 - box.x0, box.y1 - box.y0);
        if (img.isNull()) {
            failed = true;
            std::snprintf(message, sizeof message, "内存不足，无法渲染 PDF 页面");
        }
    }

    // Step 2: render into the image's own buffer when its rows are packed the way MuPDF packs
    // them (width * 3 a multiple of 4), saving a second page-sized buffer and a copy.
    if (!failed && refusal == PdfRefusal::None) {
        const bool direct = img.bytesPerLine() == qsizetype(img.width()) * 3;
        unsigned char* samples = direct ? img.bits() : nullptr;
        fz_var(samples);
        fz_var(pix);
        fz_var(dev);
        fz_try(ctx) {
            pix =
                fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, nullptr, 0, samples);
            fz_clear_pixmap_with_value(ctx, pix, 0xFF);
            dev = fz_new_draw_device(ctx, ctm, pix);
            // Page contents, then annotations and form widgets: stamps and seals show.
            fz_run_page(ctx, page, dev, fz_identity, nullptr);
            fz_close_device(ctx, dev);
        }
        fz_always(ctx) { fz_drop_device(ctx, dev); }
        fz_catch(ctx) {
            failed = true;
            std::snprintf(message, sizeof message, "%s", fz_caught_message(ctx));
        }
        if (!failed && !direct) {
            const unsigned char* src = fz_pixmap_samples(ctx, pix);
            const qsizetype src_stride = fz_pixmap_stride(ctx, pix);
            const qsizetype bytes = qsizetype(img.width()) * 3;
            for (int y = 0; y < img.height(); ++y)
                std::memcpy(img.scanLine(y), src + src_stride * y, size_t(bytes));
        }
    }

    // Closing never throws.
    fz_drop_pixmap(ctx, pix);
    fz_drop_page(ctx, page);
    fz_drop_document(ctx, doc);
    fz_drop_stream(ctx, stream);
    fz_drop_context(ctx);

    if (failed) throw ImportError(message);
    switch (refusal) {
        case PdfRefusal::None:
            break;
        case PdfRefusal::Password:
            refuse(QStringLiteral("PDF 文件受密码保护，无法打开"));
        case PdfRefusal::NoPages:
            refuse(QStringLiteral("PDF 文件没有页面"));
        case PdfRefusal::EmptyPage:
            refuse(QStringLiteral("PDF 文件的第 1 页尺寸为零"));
        case PdfRefusal::TooLarge:
            refuse(QStringLiteral("PDF 第 1 页在 %1 dpi 下为 %2 × %3 像素，超过 %4 像素的上限")
                       .arg(dpi)
                       .arg(qint64(box.x1) - box.x0)
                       .arg(qint64(box.y1) - box.y0)
                       .arg(pixel_limit_text()));
    }
    return img;
}

}  // namespace plenvor

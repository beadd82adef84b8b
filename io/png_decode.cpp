// PNG files: the scanner layouts through the fast path, everything else through libpng.
#include <png.h>

#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "io/decoders.h"
#include "io/png_errors.h"
#include "io/png_fast.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

// libpng's errors go to the one sink (io/png_errors.h).
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* file = nullptr;
    PngErrorText error;
};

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

// Deflate turns at most 2 bits into a 258-byte run: no zlib stream is larger than 1032 times
// its compressed size (plus a few bytes of block headers).
constexpr qint64 kMaxDeflateRatio = 1032;

// Walks the chunk headers before anything of the image's size is allocated, and refuses
//  - a chunk before the image data that claims more bytes than the file has left: libpng reads
//    such a chunk (text, a colour profile) whole into memory it zeroes first, so a hundred bytes
//    claiming a gigabyte would cost a gigabyte and seconds;
//  - image data too small to hold the pixels the header claims, whatever the rest says: a few
//    hundred bytes can claim half a gigabyte of pixels.
// The walk stops as soon as enough image data has been seen, so a real file costs a few reads.
void check_chunks(QIODevice& file, const QByteArray& head) {
    const quint32 w = qFromBigEndian<quint32>(head.constData() + 16);
    const quint32 h = qFromBigEndian<quint32>(head.constData() + 20);
    const int depth = uchar(head[24]), colour = uchar(head[25]);
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = colour <= 6 ? kChannels[colour] : 0;
    // Every row holds at least its pixels' bits, interlaced or not; 0 when libpng will refuse
    // the layout anyway.
    const qint64 least =
        channels == 0 || depth == 0 || depth > 16 ? 0 : (qint64(w) * h * channels * depth + 7) / 8;
    const qint64 pos = file.pos();
    const qint64 size = file.size();
    qint64 at = 8, data = 0;
    bool cut_before_pixels = false;
    while (data == 0 || data * kMaxDeflateRatio < least) {
        if (at + 8 > size || !file.seek(at)) break;
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8) break;
        const qint64 length = qFromBigEndian<quint32>(chunk.constData());
        const QByteArray type = chunk.mid(4);
        if (type == "IEND") break;
        if (type == "IDAT") {
            data += std::min<qint64>(length, size - at - 8);
        } else if (data == 0 && length > size - at - 12) {
            cut_before_pixels = true;
            break;
        }
        at += 12 + length;
    }
    file.seek(pos);
    if (cut_before_pixels) refuse(QStringLiteral("PNG 文件不完整：数据提前结束"));
    if (data * kMaxDeflateRatio + 4096 < least)
        refuse(QStringLiteral("PNG 文件已损坏：图像数据不完整"));
}

// The checks made from IHDR, which must come first, before anything is decoded.
void check_png_header(QIODevice& file) {
    const QByteArray head = file.peek(29);
    if (head.size() < 29 || head.mid(12, 4) != "IHDR") return;
    check_pixel_count(qFromBigEndian<quint32>(head.constData() + 16),
                      qFromBigEndian<quint32>(head.constData() + 20));
    check_chunks(file, head);
}

}  // namespace

QImage decode_png(QIODevice& file) {
    check_png_header(file);
    // The common scanner layouts go through the fast path; the file is read whole for it, which
    // is bounded for any file whose pixel count passed the check above.
    constexpr qint64 kFastPathMaxFileSize = qint64(1) << 30;
    if (file.size() <= kFastPathMaxFileSize) {
        if (std::optional<QImage> img = decode_png_fast(file)) return *std::move(img);
        file.seek(0);
    }
    return decode_png_with_libpng(file);
}

QImage decode_png_with_libpng(QIODevice& file) {
    check_png_header(file);
    PngReader r;
    r.file = &file;
    r.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, png_error_sink, png_warning_sink);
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
            img = new_decode_target(int(w), int(h));
            rows.resize(h);
            for (png_uint_32 y = 0; y < h; ++y) rows[y] = img.scanLine(int(y));
        } catch (...) {
            png_destroy_read_struct(&r.png, &r.info, nullptr);
            throw;
        }
        ok = png_decode(r, rows.data());
    }
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    if (!ok) {
        // Our own texts already say what is wrong; libpng's ("IHDR: CRC error") go behind ours.
        const QString said = QString::fromUtf8(r.error.message);
        refuse(said.startsWith(QStringLiteral("PNG 文件"))
                   ? said
                   : QStringLiteral("PNG 文件已损坏（%1）").arg(said));
    }
    return img;
}

}  // namespace plenvor

// Every format without a decoder of our own (BMP, GIF, TIFF, WebP, ...) through Qt's image
// plugins, with the checks that Qt's readers leave out.
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "core/image_alloc.h"
#include "core/image_ops.h"
#include "io/decoders.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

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

// A bitmap's size from its header, checked before Qt's reader sees the file: Qt refuses some
// huge sizes with no reason or a generic one, and for others would allocate first. Then, as
// Qt's reader stops at the end of the data and returns the rows it never read as they were
// allocated, without an error, an uncompressed bitmap (whose size is fixed by its header) that
// is cut short is refused before decoding.
void check_bmp_header(QIODevice& file) {
    const qint64 pos = file.pos();
    file.seek(0);
    const QByteArray h = file.read(54);
    file.seek(pos);
    if (h.size() < 26 || !h.startsWith("BM")) return;
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(h.constData() + at); };
    const quint32 offset = u32(10), header = u32(14);
    if (header == 12) {  // OS/2 1.x: 16-bit sizes
        check_pixel_count(u16(18), u16(20));
        return;
    }
    if (header < 40 || h.size() < 54) return;  // other OS/2 headers: left to Qt
    const qint64 width = qint32(u32(18));
    const qint64 height = std::abs(qint64(qint32(u32(22))));
    check_pixel_count(width, height);
    const quint16 bits = u16(28);
    const quint32 compression = u32(30);
    if (compression != 0 && compression != 3) return;  // RLE: Qt checks those streams itself
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    if (qint64(offset) + stride * height > file.size())
        refuse(QStringLiteral("BMP 文件不完整：数据提前结束"));
}

// An LZW code of at most 12 bits stands for at most 4096 pixels; eight times that ceiling
// leaves room for any real file.
constexpr qint64 kGifPixelsPerByte = 4096 * 8 / 12 * 8;

// Qt's GIF reader also returns a frame whose data ends early, the rest black. Walking the
// blocks up to the end of the first image's data finds the cut without decoding anything.
// On the way, the area Qt allocates (the screen, grown to hold the first frame where it lies
// beyond) is checked against the pixel limit and against what the file can hold: 611 bytes
// made Qt fill 147 megapixels for seconds before it refused them.
void check_gif_complete(QIODevice& file) {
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
                auto u16_at = [&](qint64 p) { return byte_at(p) | byte_at(p + 1) << 8; };
                const qint64 w = std::max<qint64>(qFromLittleEndian<quint16>(head.constData() + 6),
                                                  u16_at(at + 1) + u16_at(at + 5));
                const qint64 h = std::max<qint64>(qFromLittleEndian<quint16>(head.constData() + 8),
                                                  u16_at(at + 3) + u16_at(at + 7));
                file.seek(pos);
                check_pixel_count(w, h);
                check_data_can_hold(w, h, size, kGifPixelsPerByte, "GIF");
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

// Qt decodes into the pixel format its reader names up front, at the full size; only then is the
// image turned into RGB888. That first image must stay within this, whatever the pixel limit
// allows: a 16-bit RGBA TIFF just under the limit would take 1.4 GB.
constexpr qint64 kQtDecodeBytes = qint64(768) << 20;

void check_decode_memory(const QImageReader& reader, QSize size) {
    const QImage::Format format = reader.imageFormat();
    if (!size.isValid() || format == QImage::Format_Invalid) return;
    const qint64 bits = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytes = qint64(size.width()) * size.height() * bits / 8;
    if (bytes > kQtDecodeBytes) {
        refuse(QStringLiteral(
                   "图片过大：%1 × %2 像素、每像素 %3 位，解码需要 %4 MB 内存，超过 %5 MB 的上限")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(bits)
                   .arg((bytes + (1 << 20) - 1) >> 20)
                   .arg(kQtDecodeBytes >> 20));
    }
}

// to_rgb888 in the image's own memory, which Qt does for every format it decodes into that has
// at least 3 bytes a pixel: no second full-size image. Alpha is dropped without compositing, as
// to_rgb888 drops it. Throws OutOfMemory where Qt needed memory after all and found none.
void make_rgb888_in_place(QImage& img) {
    const QSize size = img.size();
    if (img.hasAlphaChannel()) img.convertTo(QImage::Format_ARGB32);  // unpremultiplied first
    img.convertTo(QImage::Format_RGB888);
    if (img.isNull() || img.format() != QImage::Format_RGB888)
        throw OutOfMemory(image_task("转换图片格式", size.width(), size.height()));
}

// Qt's text ("Unsupported image format") behind our words for the kind of failure.
QString qt_reason(const QImageReader& reader, const QByteArray& format) {
    const QString said = reader.errorString();
    switch (reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return QStringLiteral("不是有效的图片文件：无法识别文件格式");
        case QImageReader::InvalidDataError:
            return QStringLiteral("%1文件已损坏（%2）")
                .arg(format.isEmpty() ? QStringLiteral("图片")
                                      : QString::fromLatin1(format).toUpper() + u' ',
                     said);
        case QImageReader::DeviceError:
        case QImageReader::FileNotFoundError:
            return QStringLiteral("无法读取文件（%1）").arg(said);
        default:
            return QStringLiteral("图片无法读取（%1）").arg(said);
    }
}

}  // namespace

QImage decode_with_qt(QIODevice& file) {
    allow_large_images();
    check_bmp_header(file);
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QSize size = reader.size();  // from the header, where the format has one
    if (size.isValid()) check_pixel_count(size.width(), size.height());
    check_decode_memory(reader, size);
    check_gif_complete(file);
    const QByteArray format = reader.format();  // known from the content before reading
    QImage img = reader.read();
    if (img.isNull()) refuse(qt_reason(reader, format));
    check_pixel_count(img.width(), img.height());
    if (img.depth() < 24) return to_rgb888(img);  // palettes and grey: the result is larger
    make_rgb888_in_place(img);
    return img;
}

}  // namespace plenvor

// PNG rows written with every row filter (None, Sub, Up, Average, Paeth) in turn, RGB and RGBA,
// decode to the pixels they were made from. Encoders pick filters by content, so the file is
// made here, row filter by row filter. Files whose rows cannot all be there are refused cheaply.
#include <gtest/gtest.h>
#include <zlib.h>

#include <malloc.h>
#include <sys/resource.h>

#include <QtEndian>
#include <cstdlib>
#include <random>

#include "fixtures.h"
#include "io/source_import.h"
#include "png_filters.h"

namespace {

using plenvor::test::filtered_row;
using plenvor::test::UnicodeDir;

QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray c(4, 0);
    qToBigEndian<quint32>(quint32(data.size()), c.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, 0);
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
        crc.data());
    return c + body + crc;
}

// A whole PNG file: 8-bit RGB (or RGBA), its filtered rows deflated and split over two IDAT
// chunks.
// `cut` bytes are dropped from the end of the zlib stream.
QByteArray png_file(int w, int h, bool alpha, const QByteArray& raw, int cut = 0, int level = 9) {
    QByteArray zipped(int(compressBound(uLong(raw.size()))), 0);
    uLongf size = uLongf(zipped.size());
    compress2(reinterpret_cast<Bytef*>(zipped.data()), &size,
              reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()), level);
    zipped.resize(int(size) - cut);
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(quint32(w), ihdr.data());
    qToBigEndian<quint32>(quint32(h), ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = char(alpha ? 6 : 2);
    const int half = int(zipped.size()) / 2;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", zipped.left(half)) + chunk("IDAT", zipped.mid(half)) + chunk("IEND", {});
}

TEST(PngRows, EveryRowFilterDecodesToTheStoredPixels) {
    UnicodeDir dir;
    // Row y uses filter pattern[y % length]: every filter after every other, and Paeth in runs
    // of one to five rows (consecutive Paeth rows are undone together), from the first row and
    // up to the last. Widths of one and two pixels are the edges of a row; rows of 4 pixels
    // fill their 12 bytes, with no padding to catch a byte stored past the end.
    const QByteArray pattern = "44012340443444014444423";
    for (const int w : {1, 2, 4, 97}) {
        const int h = 2 * int(pattern.size()) + 2;
        const QImage rgb = plenvor::test::noisy_page(w, h, 11);
        for (bool alpha : {false, true}) {
            const int bpp = alpha ? 4 : 3;  // alpha, when there is one, is x
            QByteArray raw, prior(w * bpp, 0);
            for (int y = 0; y < h; ++y) {
                QByteArray row;
                for (int x = 0; x < w; ++x) {
                    row.append(reinterpret_cast<const char*>(rgb.constScanLine(y)) + 3 * x, 3);
                    if (alpha) row.append(char(x));
                }
                raw += filtered_row(pattern[y % pattern.size()] - '0', row, prior, bpp);
                prior = row;
            }
            const QString path =
                dir.path(alpha ? QStringLiteral("滤波 rgba.png") : QStringLiteral("滤波 rgb.png"));
            plenvor::test::write_bytes(path, png_file(w, h, alpha, raw));
            EXPECT_EQ(plenvor::decode_image_file(path), rgb) << (alpha ? "RGBA " : "RGB ") << w;
        }
    }
}

TEST(PngRows, UnknownFilterIsRefused) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("bad filter.png"));
    QByteArray raw;
    for (int y = 0; y < 6; ++y) raw += QByteArray(1, char(y == 3 ? 5 : 0)) + QByteArray(24, 'x');
    plenvor::test::write_bytes(path, png_file(8, 6, false, raw));
    EXPECT_THROW(plenvor::decode_image_file(path), plenvor::ImportError);
}

// Filtered rows of zero bytes, or of noise.
QByteArray raw_rows(int w, int h, bool noise) {
    QByteArray raw(qsizetype(h) * (3 * w + 1), 0);
    if (noise) {
        std::mt19937 random(5);
        for (qsizetype i = 0; i < raw.size(); ++i)
            if (i % (3 * w + 1)) raw[i] = char(random());
    }
    return raw;
}

// Small files that claim far more than they hold must be refused before anything of the
// claimed size is allocated or touched.
struct Bomb {
    const char* name;
    QByteArray file;
    const char* reason;
};

// An IHDR chunk of 16-bit RGB (the libpng route), then a text chunk that claims a gigabyte.
QByteArray text_chunk_bomb() {
    QByteArray ihdr(13, 0);
    qToBigEndian<quint32>(24, ihdr.data());
    qToBigEndian<quint32>(16, ihdr.data() + 4);
    ihdr[8] = 16;
    ihdr[9] = 2;
    QByteArray text(8, 0);
    qToBigEndian<quint32>(1 << 30, text.data());
    text.replace(4, 4, "tEXt");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + text + "date:create";
}

class PngBombs : public testing::TestWithParam<Bomb> {};

TEST_P(PngBombs, AreRefusedBeforeTheClaimedSizeIsAllocated) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("炸弹.png"));
    plenvor::test::write_bytes(path, GetParam().file);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    try {
        plenvor::decode_image_file(path);
        ADD_FAILURE() << "decoded";
    } catch (const plenvor::ImportError& e) {
        EXPECT_STREQ(e.what(), GetParam().reason);
    }
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by KiB";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngBombs,
    testing::Values(
        // 167 bytes: 8-bit RGB just under the pixel limit, and two rows of data.
        Bomb{"ImageDataForTwoRows", png_file(13000, 13765, false, raw_rows(13000, 2, false)),
             "PNG 文件已损坏：图像数据不完整"},
        // Found by fuzzing: a gigabyte zeroed by libpng, for 130 bytes.
        Bomb{"TextChunkClaimingAGigabyte", text_chunk_bomb(), "PNG 文件不完整：数据提前结束"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fast path keeps its file and inflate buffers per thread between files, but never one
// larger than the last file needed, and none after a refusal.
size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

TEST(PngRefusals, NoThreadBufferOutlivesARefusalOrOutgrowsTheLastFile) {
    UnicodeDir dir;
    const QString small = dir.path(QStringLiteral("小.png")),
                  big = dir.path(QStringLiteral("大.png")),
                  cut = dir.path(QStringLiteral("截断.png"));
    plenvor::test::write_bytes(small, png_file(16, 16, false, raw_rows(16, 16, true)));
    plenvor::test::write_bytes(big, png_file(1200, 900, false, raw_rows(1200, 900, true), 0, 1));
    plenvor::test::write_bytes(cut, png_file(1200, 900, false, raw_rows(1200, 900, true), 3000, 1));
    plenvor::decode_image_file(small);
    const size_t base = heap_in_use();
    EXPECT_THROW(plenvor::decode_image_file(cut), plenvor::ImportError);
    EXPECT_LT(heap_in_use(), base + (1 << 20)) << "after the refusal";
    plenvor::decode_image_file(big);
    plenvor::decode_image_file(small);
    EXPECT_LT(heap_in_use(), base + (1 << 20)) << "after a big file and then a small one";
}

}  // namespace

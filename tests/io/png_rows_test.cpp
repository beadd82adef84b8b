// PNG rows written with every row filter (None, Sub, Up, Average, Paeth) in turn, RGB and RGBA,
// decode to the pixels they were made from. Encoders pick filters by content, so the file is
// made here, row filter by row filter.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QtEndian>
#include <cstdlib>

#include "fixtures.h"
#include "io/source_import.h"

namespace {

using plenvor::test::UnicodeDir;

int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One row as a PNG encoder writes it: the filter byte, then each byte minus its prediction.
QByteArray filtered_row(int filter, const QByteArray& row, const QByteArray& prior, int bpp) {
    QByteArray out(1, char(filter));
    for (int i = 0; i < row.size(); ++i) {
        const int a = i >= bpp ? uchar(row[i - bpp]) : 0;
        const int b = uchar(prior[i]);
        const int c = i >= bpp ? uchar(prior[i - bpp]) : 0;
        const int predicted = filter == 1   ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                              : filter == 4 ? paeth(a, b, c)
                                            : 0;
        out.append(char(uchar(row[i]) - predicted));
    }
    return out;
}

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
QByteArray png_file(int w, int h, bool alpha, const QByteArray& raw) {
    QByteArray zipped(int(compressBound(uLong(raw.size()))), 0);
    uLongf size = uLongf(zipped.size());
    compress(reinterpret_cast<Bytef*>(zipped.data()), &size,
             reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()));
    zipped.resize(int(size));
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
    const int w = 97, h = 41;
    const QImage rgb = plenvor::test::noisy_page(w, h, 11);
    for (bool alpha : {false, true}) {
        // Row y uses filter y % 5; alpha, when there is one, is x.
        const int bpp = alpha ? 4 : 3;
        QByteArray raw, prior(w * bpp, 0);
        for (int y = 0; y < h; ++y) {
            QByteArray row;
            for (int x = 0; x < w; ++x) {
                row.append(reinterpret_cast<const char*>(rgb.constScanLine(y)) + 3 * x, 3);
                if (alpha) row.append(char(x));
            }
            raw += filtered_row(y % 5, row, prior, bpp);
            prior = row;
        }
        const QString path =
            dir.path(alpha ? QStringLiteral("滤波 rgba.png") : QStringLiteral("滤波 rgb.png"));
        plenvor::test::write_bytes(path, png_file(w, h, alpha, raw));
        EXPECT_EQ(plenvor::decode_image_file(path), rgb) << (alpha ? "RGBA" : "RGB");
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

}  // namespace

// Undoing PNG row filters directly, run once with the SSE2 rows and once with the plain C++ rows
// that processors without SSE2 get (the same test, built twice).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/image_alloc.h"

#include "io/png_unfilter.h"
#include "io/source_import.h"
#include "png_filters.h"

namespace {

using plenvor::test::filtered_row;

QImage noise(int w, int h, uint32_t seed) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) {
            seed = seed * 1664525u + 1013904223u;
            img.scanLine(y)[i] = uchar(seed >> 24);
        }
    return img;
}

// The rows undone from data inside the image's own memory, where the decoder inflates it.
QImage unfiltered_in_place(const QByteArray& raw, int w, int h, int bpp,
                           std::vector<uchar>& memory) {
    const qsizetype stride = plenvor::rgb888_stride(w);
    const size_t offset = plenvor::png_in_place_offset(w, h, bpp, stride);
    memory.assign(std::max(offset + size_t(raw.size()), size_t(stride) * h), 0xAA);
    std::memcpy(memory.data() + offset, raw.constData(), size_t(raw.size()));
    QImage out(memory.data(), w, h, stride, QImage::Format_RGB888);
    plenvor::unfilter_png_rows(memory.data() + offset, w, h, bpp, out);
    return out;
}

// Every filter after every other, and Paeth in runs of one to nine rows from the first row to
// the last (rows are undone in groups of eight, four, two and one); widths at the edges of a
// row, one that fills its words with no padding, and ones whose image rows are longer or
// shorter than the filtered rows (which matters in place).
TEST(PngUnfilter, EveryFilterAndPaethRunGivesThePixelsBack) {
    const QByteArray pattern = "44012340443444014444423444444044444441444444443444444444";
    for (const int w : {1, 2, 3, 4, 97}) {
        const int h = 2 * int(pattern.size()) + 2;
        const QImage rgb = noise(w, h, uint32_t(w));
        for (const int bpp : {3, 4}) {
            QByteArray raw, prior(w * bpp, 0);
            for (int y = 0; y < h; ++y) {
                QByteArray row;
                for (int x = 0; x < w; ++x) {
                    row.append(reinterpret_cast<const char*>(rgb.constScanLine(y)) + 3 * x, 3);
                    if (bpp == 4) row.append(char(x));
                }
                raw += filtered_row(pattern[y % pattern.size()] - '0', row, prior, bpp);
                prior = row;
            }
            raw.append(4, '\0');  // the spare bytes the rows may read
            QImage out(w, h, QImage::Format_RGB888);
            plenvor::unfilter_png_rows(reinterpret_cast<const uchar*>(raw.constData()), w, h, bpp,
                                       out);
            EXPECT_EQ(out, rgb) << "bpp " << bpp << ", width " << w;
            std::vector<uchar> memory;
            EXPECT_EQ(unfiltered_in_place(raw, w, h, bpp, memory), rgb)
                << "in place, bpp " << bpp << ", width " << w;
        }
    }
}

TEST(PngUnfilter, UnknownFilterIsRefused) {
    QByteArray raw("\x05\x01\x02\x03", 4);
    raw.append(4, '\0');
    QImage out(1, 1, QImage::Format_RGB888);
    EXPECT_THROW(
        plenvor::unfilter_png_rows(reinterpret_cast<const uchar*>(raw.constData()), 1, 1, 3, out),
        plenvor::ImportError);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/resize.h"
#include "test_support.h"

namespace plenvor {
namespace {

using test::pixel;
using test::solid;

// The weights of every output pixel sum to one, so a flat colour stays exactly that colour,
// whatever the factor, at the edges too, and with sides of one pixel.
TEST(ResizeLanczos, KeepsFlatColourAndExactSize) {
    const QSize cases[][2] = {
        {{300, 200}, {77, 51}},     {{2835, 1654}, {2362, 1378}},
        {{2480, 3507}, {495, 700}}, {{64, 64}, {200, 10}},
        {{1, 50}, {1, 7}},          {{50, 1}, {13, 1}},
        {{1, 1}, {5, 3}},           {{3, 3}, {1, 1}},
        {{7, 5}, {20, 20}},         {{5000, 2}, {2362, 1}},
    };
    for (const QRgb colour : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(37, 141, 250)}) {
        for (const auto& c : cases) {
            const QImage out = resize_lanczos(solid(c[0].width(), c[0].height(), colour),
                                              c[1].width(), c[1].height());
            ASSERT_EQ(out.size(), c[1]);
            ASSERT_EQ(out.format(), QImage::Format_RGB888);
            ASSERT_EQ(out, solid(c[1].width(), c[1].height(), colour))
                << c[0].width() << "x" << c[0].height() << " -> " << c[1].width() << "x"
                << c[1].height() << " in colour " << std::hex << colour;
        }
    }
}

// A black | white edge at source column 200, shrunk by 4, must sit between output columns 49
// and 50: column 49 is centred 2 source pixels left of the edge and column 50 as far right, so
// they are mirror images. Beyond the widened support (3 x 4 source pixels, 3 output pixels)
// the flat sides come out exact. Run along both axes.
TEST(ResizeLanczos, KeepsAnEdgeInPlace) {
    for (const bool vertical : {false, true}) {
        QImage src = solid(400, 60, qRgb(0, 0, 0));
        for (int y = 0; y < 60; ++y) std::memset(src.scanLine(y) + 200 * 3, 255, 200 * 3);
        QImage out;
        if (vertical) {
            src = src.transformed(QTransform().rotate(90)).convertToFormat(QImage::Format_RGB888);
            out = resize_lanczos(src, 15, 100).transformed(QTransform().rotate(-90));
            out = out.convertToFormat(QImage::Format_RGB888);
        } else {
            out = resize_lanczos(src, 100, 15);
        }
        ASSERT_EQ(out.size(), QSize(100, 15));
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x <= 46; ++x) ASSERT_EQ(pixel(out, x, y), qRgb(0, 0, 0)) << x;
            for (int x = 53; x < 100; ++x) ASSERT_EQ(pixel(out, x, y), qRgb(255, 255, 255)) << x;
            const int left = qRed(pixel(out, 49, y)), right = qRed(pixel(out, 50, y));
            EXPECT_LT(left, 100);
            EXPECT_GT(right, 155);
            EXPECT_NEAR(left + right, 255, 1) << "edge off centre";
        }
    }
}

// Stripes one pixel wide, shrunk by 3, must average to grey. A filter that is not widened
// with the reduction would pick single source columns here and give black and white bars.
TEST(ResizeLanczos, AntialiasesWhenShrinking) {
    QImage src(300, 30, QImage::Format_RGB888);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 300; ++x) std::memset(src.scanLine(y) + x * 3, x % 2 ? 255 : 0, 3);
    const QImage out = resize_lanczos(src, 100, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 95; ++x) ASSERT_NEAR(qGreen(pixel(out, x, y)), 127.5, 4) << x;
}

TEST(ResizeLanczos, OnePixelWideImagesFollowTheirProfile) {
    // A column running from black to white keeps its rising profile when shortened.
    QImage column(1, 256, QImage::Format_RGB888);
    for (int y = 0; y < 256; ++y) std::memset(column.scanLine(y), y, 3);
    const QImage out = resize_lanczos(column, 1, 64);
    ASSERT_EQ(out.size(), QSize(1, 64));
    for (int y = 4; y < 60; ++y) EXPECT_NEAR(qRed(pixel(out, 0, y)), y * 4 + 1.5, 1.0) << y;
}

// The AVX2 sums make several output pixels, whole vectors of a row and whole rows of bytes at
// once, with their own handling of every remainder: a row's floats past the last whole vector,
// the last pixels of a row past the last group of four, a band's last rows past the last block
// of eight. On noise, every byte must be the portable sums' byte, or one off where a fused
// multiply-add rounded the other way, which is rare; an index off by one anywhere moves many
// bytes by far more. The shapes put each remainder at each of its values, with few and many
// taps, shrinking and enlarging, in one band and in two.
TEST(ResizeLanczos, AvxSumsGiveThePortablePixels) {
    if (!detail::resize_uses_avx2()) GTEST_SKIP() << "this processor has no AVX2 and FMA";
    const QSize cases[][2] = {
        {{2835, 1654}, {2362, 1378}},  // an invoice scan into its slot, two bands
        {{301, 203}, {77, 51}},
        {{301, 203}, {78, 50}},
        {{301, 203}, {79, 49}},
        {{301, 203}, {80, 9}},
        {{302, 41}, {301, 41}},
        {{37, 29}, {101, 83}},
        {{5, 7}, {3, 1}},
        {{1, 30}, {2, 17}},
        {{700, 900}, {31, 21}},
        {{2000, 1260}, {1170, 737}},
    };
    QImage src(2835, 1654, QImage::Format_RGB888);
    std::uint32_t state = 12345;
    for (int y = 0; y < src.height(); ++y)
        for (int i = 0; i < src.width() * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            src.scanLine(y)[i] = uchar(state >> 24);
        }
    for (const auto& c : cases) {
        const QImage in = src.copy(0, 0, c[0].width(), c[0].height());
        const QImage fast = resize_lanczos(in, c[1].width(), c[1].height());
        const QImage portable = detail::resize_lanczos_portable(in, c[1].width(), c[1].height());
        ASSERT_EQ(fast.size(), portable.size());
        long differ = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int i = 0; i < fast.width() * 3; ++i) {
                const int a = fast.constScanLine(y)[i], b = portable.constScanLine(y)[i];
                ASSERT_LE(std::abs(a - b), 1)
                    << c[0].width() << "x" << c[0].height() << " -> " << c[1].width() << "x"
                    << c[1].height() << " at byte " << i << " of row " << y;
                differ += a != b;
            }
        EXPECT_LE(differ, 1 + fast.width() * fast.height() * 3 / 1000)
            << c[0].width() << "x" << c[0].height() << " -> " << c[1].width() << "x"
            << c[1].height();
    }
}

TEST(ReduceBox, AveragesWholeBlocksAndTheEdgeRemainders) {
    // 5 x 3 pixels by 2: blocks of 2 x 2, the last column and the last row averaged over what
    // they hold. Rounded to nearest: (10 + 20 + 30 + 41) / 4 = 25.25 -> 25.
    QImage img(5, 3, QImage::Format_RGB888);
    const int grey[3][5] = {{10, 20, 100, 200, 7}, {30, 41, 100, 201, 9}, {60, 62, 1, 255, 4}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(grey[y][x], 0, 255 - grey[y][x]));
    const QImage out = reduce_box(img, 2);
    ASSERT_EQ(out.size(), QSize(3, 2));
    const int want[2][3] = {{25, 150, 8}, {61, 128, 4}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(qRed(out.pixel(x, y)), want[y][x]) << x << "," << y;
            EXPECT_EQ(qBlue(out.pixel(x, y)), 255 - want[y][x]) << x << "," << y;
        }
    EXPECT_EQ(reduce_box(img, 1), img);
}

}  // namespace
}  // namespace plenvor

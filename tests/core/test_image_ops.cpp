#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/geometry.h"
#include "core/image_ops.h"
#include "test_support.h"

namespace plenvor {
namespace {

using test::noise;
using test::pixel;
using test::solid;

TEST(Geometry, MillimetresTruncateToPagePixels) {
    const std::pair<double, int> cases[] = {
        {0, 0}, {1, 11}, {2, 23}, {3, 35}, {89.5, 1057}, {57.9, 683}, {155.0, 1830}, {120.0, 1417}};
    for (const auto& [mm, px] : cases) EXPECT_EQ(mm2px(mm), px) << mm << " mm";
}

TEST(ImageOps, BlankPageIsWhiteA4) {
    const QImage page = a4_blank();
    ASSERT_EQ(page.size(), QSize(2480, 3507));
    ASSERT_EQ(page.format(), QImage::Format_RGB888);
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int i = 0; i < page.width() * 3; ++i)
            if (row[i] != 255) FAIL() << "non-white byte in row " << y << " at " << i;
    }
}

TEST(ImageOps, FillWhiteClearsAReusedPage) {
    QImage page = a4_blank();
    page.fill(Qt::black);
    fill_white(page);
    EXPECT_EQ(page, a4_blank());
}

struct FitCase {
    QSize source;
    QSize box;
    QSize fitted;
};

std::ostream& operator<<(std::ostream& os, const FitCase& c) {
    return os << c.source.width() << "x" << c.source.height() << " into " << c.box.width() << "x"
              << c.box.height();
}

class ImgFit : public testing::TestWithParam<FitCase> {};

TEST_P(ImgFit, TruncatesToTheBoxAndNeverEnlarges) {
    const FitCase& c = GetParam();
    const QImage src = solid(c.source.width(), c.source.height(), qRgb(20, 120, 220));
    const QImage fitted = img_fit(src, c.box.width(), c.box.height());
    EXPECT_EQ(fitted.size(), c.fitted);
    EXPECT_EQ(fitted.format(), QImage::Format_RGB888);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ImgFit,
    testing::Values(FitCase{{1000, 600}, {2362, 1671}, {1000, 600}},    // small: kept as it is
                    FitCase{{2362, 1671}, {2362, 1671}, {2362, 1671}},  // exact fit, r == 1
                    FitCase{{2363, 1671}, {2362, 1671}, {2362, 1670}},
                    FitCase{{2835, 1654}, {2362, 1671}, {2362, 1378}},
                    FitCase{{2835, 1654}, {1170, 1683}, {1170, 682}},
                    FitCase{{2480, 3508}, {2362, 1671}, {1181, 1671}},
                    // 2076 * (1671 / 2076) falls just below 1671 and truncates.
                    FitCase{{1500, 2076}, {2362, 1671}, {1207, 1670}},
                    // A side that would truncate to 0 keeps one pixel.
                    FitCase{{5000, 1}, {2362, 1671}, {2362, 1}},
                    FitCase{{1, 5000}, {2362, 1671}, {1, 1671}}));

TEST(ImgFitCopy, FittingImageIsAnIndependentExactCopy) {
    const QImage src = noise(2362, 1671);
    const QImage before = src.copy();
    QImage fitted = img_fit(src, 2362, 1671);
    EXPECT_EQ(fitted, src);
    EXPECT_NE(fitted.constBits(), src.constBits()) << "must not share the caller's pixels";
    fitted.fill(Qt::black);
    EXPECT_EQ(src, before);
}

TEST(ImgFitCopy, ConvertsOtherFormatsToRgb) {
    QImage argb(40, 30, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 0));  // fully transparent: the stored colour stays
    const QImage fitted = img_fit(argb, 100, 100);
    ASSERT_EQ(fitted.format(), QImage::Format_RGB888);
    EXPECT_EQ(pixel(fitted, 5, 5), qRgb(10, 20, 30));
}

TEST(PasteCenter, TopLeftIsCentreMinusHalfSize) {
    QImage page = a4_blank();
    paste_center(page, solid(2362, 1378, qRgb(200, 0, 0)), 1240, 906);
    EXPECT_EQ(pixel(page, 59, 217), qRgb(200, 0, 0));
    EXPECT_EQ(pixel(page, 58, 217), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(page, 59, 216), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(page, 59 + 2361, 217 + 1377), qRgb(200, 0, 0));
    EXPECT_EQ(pixel(page, 59 + 2362, 217 + 1377), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(page, 59 + 2361, 217 + 1378), qRgb(255, 255, 255));
}

// A 7 x 5 image pasted onto a 12 x 9 canvas at centres that push it over every edge, or
// entirely off; only the part inside the canvas may change.
TEST(PasteCenter, ClipsToTheCanvas) {
    const QRgb bg = qRgb(0, 0, 255), fg = qRgb(255, 0, 0);
    const QPoint centres[] = {{0, 0}, {11, 8},   {6, 0},           {0, 4},          {11, 4},
                              {6, 8}, {-3, -2},  {14, 10},         {-4, 4},         {6, 11},
                              {5, 4}, {-100, 3}, {INT_MAX / 2, 4}, {4, INT_MIN / 2}};
    for (const QPoint c : centres) {
        QImage canvas = solid(12, 9, bg);
        paste_center(canvas, solid(7, 5, fg), c.x(), c.y());
        const QRect placed(c.x() - 3, c.y() - 2, 7, 5);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(pixel(canvas, x, y), placed.contains(x, y) ? fg : bg)
                    << "centre " << c.x() << "," << c.y() << " pixel " << x << "," << y;
    }
}

TEST(PasteAt, CopiesPixelsExactly) {
    QImage canvas = solid(50, 40, qRgb(255, 255, 255));
    const QImage img = noise(13, 11);
    paste_at(canvas, img, 20, 7);
    EXPECT_EQ(canvas.copy(20, 7, 13, 11), img);
    EXPECT_EQ(pixel(canvas, 19, 7), qRgb(255, 255, 255));
}

// Each pixel carries its own position, so a misplaced pixel cannot go unnoticed.
QImage numbered(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar* p = img.scanLine(y) + x * 3;
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar((x >> 8) | ((y >> 8) << 4));
        }
    return img;
}

TEST(QuarterTurns, MovePixelsToTheTurnedPositions) {
    for (const QSize size : {QSize(37, 23), QSize(1000, 1400), QSize(1, 5), QSize(300, 1)}) {
        const int w = size.width(), h = size.height();
        const QImage src = numbered(w, h);
        const QImage left = turn_left(src), right = turn_right(src);
        ASSERT_EQ(left.size(), QSize(h, w));
        ASSERT_EQ(right.size(), QSize(h, w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(pixel(left, y, w - 1 - x), pixel(src, x, y)) << w << "x" << h;
                ASSERT_EQ(pixel(right, h - 1 - y, x), pixel(src, x, y)) << w << "x" << h;
            }
    }
}

TEST(QuarterTurns, UndoEachOther) {
    const QImage src = noise(1000, 1400);
    EXPECT_EQ(turn_right(turn_left(src)), src);
    EXPECT_EQ(turn_left(turn_right(src)), src);
    EXPECT_EQ(turn_left(turn_left(turn_left(turn_left(src)))), src);
    EXPECT_EQ(turn_left(turn_left(src)), turn_right(turn_right(src)));
}

TEST(Grey, UsesBt601Weights) {
    const std::pair<QRgb, int> cases[] = {{qRgb(255, 0, 0), 76},      {qRgb(0, 255, 0), 150},
                                          {qRgb(0, 0, 255), 29},      {qRgb(10, 200, 30), 124},
                                          {qRgb(255, 255, 255), 255}, {qRgb(0, 0, 0), 0}};
    for (const auto& [colour, grey] : cases) {
        const QImage out = to_grey_rgb(solid(3, 2, colour));
        ASSERT_EQ(out.format(), QImage::Format_RGB888);
        EXPECT_EQ(pixel(out, 2, 1), qRgb(grey, grey, grey)) << std::hex << colour;
    }
    // A large image goes through the banded path; every row must be converted.
    const QImage big = noise(1500, 1100);
    const QImage out = to_grey_rgb(big);
    for (const QPoint p : {QPoint(0, 0), QPoint(1499, 549), QPoint(700, 550), QPoint(1499, 1099)}) {
        const QRgb c = pixel(big, p.x(), p.y());
        const int g = int(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c) + 0.5);
        EXPECT_NEAR(qRed(pixel(out, p.x(), p.y())), g, 1);
        EXPECT_EQ(qRed(pixel(out, p.x(), p.y())), qBlue(pixel(out, p.x(), p.y())));
    }
}

}  // namespace
}  // namespace plenvor

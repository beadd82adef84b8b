// Fine rotation (clockwise, enlarging, white) and the in-place turn used by the watermark.
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "core/image_ops.h"
#include "core/rotate.h"

namespace {

QImage two_colour_checks(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, ((x / 7 + y / 5) % 2) ? QColor(200, 0, 0) : QColor(0, 0, 200));
    return img;
}

TEST(RotateCwExpand, ZeroReturnsTheSameImageAndQuarterTurnsAreExact) {
    const QImage img = two_colour_checks(31, 17);
    const QImage same = plenvor::rotate_cw_expand(img, 0);
    EXPECT_EQ(same.constBits(), img.constBits());  // shared, not copied
    EXPECT_EQ(plenvor::rotate_cw_expand(img, 360), img);
    EXPECT_EQ(plenvor::rotate_cw_expand(img, 90), plenvor::turn_right(img));
    EXPECT_EQ(plenvor::rotate_cw_expand(img, 270), plenvor::turn_left(img));
    EXPECT_EQ(plenvor::rotate_cw_expand(img, -90), plenvor::turn_left(img));
    EXPECT_EQ(plenvor::rotate_cw_expand(img, 180), plenvor::turn_right(plenvor::turn_right(img)));
}

struct SizeCase {
    int w, h, deg, nw, nh;
};
class RotateSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RotateSize, CanvasHoldsTheWholeTurnedImage) {
    const SizeCase c = GetParam();
    QImage img(c.w, c.h, QImage::Format_RGB888);
    img.fill(Qt::black);
    const QImage out = plenvor::rotate_cw_expand(img, c.deg);
    EXPECT_EQ(out.size(), QSize(c.nw, c.nh));
    EXPECT_EQ(plenvor::rotated_cw_size(img.size(), c.deg), out.size());  // known without turning
    // Uncovered corners are white; the centre is the image.
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(c.nw - 1, c.nh - 1), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(c.nw / 2, c.nh / 2), QColor(Qt::black));
}

// w cos + h sin (and h cos + w sin), widened to whole pixels on both sides of the centre.
INSTANTIATE_TEST_SUITE_P(Table, RotateSize,
                         testing::Values(SizeCase{4000, 3000, 1, 4052, 3070},
                                         SizeCase{4000, 3000, 359, 4052, 3070},
                                         SizeCase{100, 50, 45, 108, 108},
                                         SizeCase{1057, 683, 3, 1093, 739}));

TEST(RotateCwExpand, TurnsClockwiseWithNearestPixels) {
    // A marker at the middle of the right edge moves down when turned clockwise on screen.
    QImage img(200, 100, QImage::Format_RGB888);
    img.fill(Qt::black);
    for (int y = 45; y < 55; ++y)
        for (int x = 185; x < 200; ++x) img.setPixelColor(x, y, Qt::red);
    const QImage out = plenvor::rotate_cw_expand(img, 20);
    int sum_y = 0, count = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixelColor(x, y) == QColor(Qt::red)) sum_y += y, ++count;
    ASSERT_GT(count, 0);
    EXPECT_GT(sum_y / count, out.height() / 2 + 20);

    // No new colours: every pixel is a source pixel or the white fill.
    const QImage checks = plenvor::rotate_cw_expand(two_colour_checks(60, 40), 7);
    std::set<QRgb> colours;
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x) colours.insert(checks.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(200, 0, 0), qRgb(0, 0, 200), qRgb(255, 255, 255)}));
}

TEST(RotateAbout, KeepsSizeTurnsCounterClockwiseAndClearsUncoveredAreas) {
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 0, 255));
    for (int y = 45; y < 55; ++y)
        for (int x = 170; x < 190; ++x) img.setPixelColor(x, y, QColor(255, 0, 0, 255));
    const QImage out = plenvor::rotate_ccw_about(img, 10.0, 100, 50);
    EXPECT_EQ(out.size(), img.size());
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);  // uncovered by the turn
    int sum_y = 0, count = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixelColor(x, y) == QColor(255, 0, 0)) sum_y += y, ++count;
    ASSERT_GT(count, 0);
    EXPECT_LT(sum_y / count, 40);  // right of the centre moves up
}

}  // namespace

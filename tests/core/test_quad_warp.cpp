// The bilinear quadrilateral warp.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "core/quad_warp.h"
#include "core/rotate.h"

namespace {

using plenvor::WarpQuad;

// Every pixel tells where it came from: red and green are x and y modulo 256, blue the rest.
QImage coordinate_image(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            p[0] = uchar(x), p[1] = uchar(y), p[2] = uchar((x >> 8) * 16 + (y >> 8));
        }
    }
    return img;
}

QPoint origin_of(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + 3 * x;
    return {(p[2] / 16) * 256 + p[0], (p[2] % 16) * 256 + p[1]};
}

TEST(QuadWarp, ExampleCropFollowsTheBilinearFormula) {
    // A 4000 x 3000 photo cropped from its default corners to an identity card. (Its speed is
    // measured by bench_idcard.)
    const QImage photo = coordinate_image(4000, 3000);
    const WarpQuad q{{190, 190}, {190, 2809}, {3809, 2809}, {3809, 190}};
    const QImage crop = plenvor::warp_quad(photo, q, 1057, 683);
    ASSERT_EQ(crop.size(), QSize(1057, 683));
    for (int y = 0; y < 683; y += 17) {
        for (int x = 0; x < 1057; x += 13) {
            const double u = (x + 0.5) / 1057, v = (y + 0.5) / 683;
            const QPoint want(static_cast<int>(std::floor(190 + u * 3619)),
                              static_cast<int>(std::floor(190 + v * 2619)));
            ASSERT_EQ(origin_of(crop, x, y), want) << x << "," << y;
        }
    }
}

TEST(QuadWarp, FullRectangleOfTheSameSizeIsAnExactCopyAndOutsideIsBlack) {
    const QImage img = coordinate_image(300, 200);
    EXPECT_EQ(plenvor::warp_quad(img, {{0, 0}, {0, 200}, {300, 200}, {300, 0}}, 300, 200), img);

    // Corners beyond the source: the outer band is black, the middle is the source.
    const QImage out =
        plenvor::warp_quad(img, {{-50, -50}, {-50, 250}, {350, 250}, {350, -50}}, 400, 300);
    EXPECT_EQ(out.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(399, 299), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(399, 150), QColor(Qt::black));  // at the source width: outside
    EXPECT_EQ(origin_of(out, 200, 150), QPoint(150, 100));
}

TEST(QuadWarp, TiltedQuadrilateralComesOutUprightWithTlTopLeft) {
    // A card photographed at an angle: a tilted quadrilateral, its tl corner marked red and
    // its br corner blue, on a grey background.
    QImage photo(800, 600, QImage::Format_RGB888);
    photo.fill(QColor(128, 128, 128));
    const QPointF tl(200, 120), tr(620, 180), br(580, 470), bl(150, 400);
    {
        QPainter p(&photo);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 200, 0));
        p.drawPolygon(QPolygonF({tl, tr, br, bl}));
        p.setBrush(Qt::red);
        p.drawEllipse(tl + QPointF(25, 25), 15, 15);
        p.setBrush(Qt::blue);
        p.drawEllipse(br + QPointF(-25, -25), 15, 15);
    }
    const WarpQuad marked{tl.toPoint(), bl.toPoint(), br.toPoint(), tr.toPoint()};
    const QImage card = plenvor::warp_quad(photo, marked, 1057, 683);
    ASSERT_EQ(card.size(), QSize(1057, 683));
    // Inside the card is green, apart from the marks in the right corners.
    int green = 0;
    for (int y = 0; y < 683; ++y)
        for (int x = 0; x < 1057; ++x) green += card.pixelColor(x, y) == QColor(0, 200, 0);
    EXPECT_GT(green, 1057 * 683 * 9 / 10);
    EXPECT_EQ(card.pixelColor(70, 60), QColor(Qt::red));
    EXPECT_EQ(card.pixelColor(1057 - 70, 683 - 60), QColor(Qt::blue));
}

TEST(QuadWarp, CropOfATurnedPhotoNeedsNoTurnedPhoto) {
    // A quad reaching past the turned image on every side covers its white corners and the
    // black beyond it.
    const QImage photo = coordinate_image(617, 409);
    for (int degrees : {0, 1, 3, 45, 90, 180, 270, 359, -7}) {
        const QImage turned = plenvor::rotate_cw_expand(photo, degrees);
        const WarpQuad q{{-20, 15},
                         {30, turned.height() + 9.5},
                         {turned.width() + 11.0, turned.height() - 4.0},
                         {turned.width() - 40.0, -8}};
        EXPECT_EQ(plenvor::warp_quad_turned(photo, degrees, q, 331, 257),
                  plenvor::warp_quad(turned, q, 331, 257))
            << degrees << " degrees";
    }
}

}  // namespace

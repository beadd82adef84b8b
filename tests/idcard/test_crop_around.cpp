// Crop corners around a found document: the margin of each type at the document's own scale
// and perspective, and the way to canvas and to whole source pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "idcard/crop_around.h"

namespace {

using namespace plenvor::idcard;

DocType of_type(const char* name) {
    DocType t;
    t.choose(QString::fromUtf8(name));
    return t;
}

void expect_near(const SourceQuadF& got, const SourceQuadF& want, double tolerance,
                 const char* name) {
    const QPointF g[4] = {got.tl, got.tr, got.bl, got.br};
    const QPointF w[4] = {want.tl, want.tr, want.bl, want.br};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(g[i].x(), w[i].x(), tolerance) << name << " corner " << i;
        EXPECT_NEAR(g[i].y(), w[i].y(), tolerance) << name << " corner " << i;
    }
}

struct MarginCase {
    const char* name;
    const char* type;
    SourceQuadF doc, crop;
};

TEST(CropCornersAround, PushesTheCornersOutByHalfTheExtraCropSize) {
    const MarginCase cases[] = {
        // A card at 10 px/mm: 2 mm = 20 px on every side.
        {"card",
         "身份证",
         {{100, 50}, {955, 50}, {100, 589}, {955, 589}},
         {{80, 30}, {975, 30}, {80, 609}, {975, 609}}},
        {"bank card",
         "银行卡",
         {{0, 0}, {855, 0}, {0, 539}, {855, 539}},
         {{-20, -20}, {875, -20}, {-20, 559}, {875, 559}}},
        // The register at 4 px/mm: 2.5 mm = 10 px.
        {"register",
         "户口簿",
         {{200, 100}, {800, 100}, {200, 560}, {800, 560}},
         {{190, 90}, {810, 90}, {190, 570}, {810, 570}}},
        // A card standing upright, its top edge running down the image.
        {"upright card",
         "身份证",
         {{600, 100}, {600, 955}, {61, 100}, {61, 955}},
         {{620, 80}, {620, 975}, {41, 80}, {41, 975}}},
        // Half the scale across as down (a photo squeezed sideways): 1 px and 2 px per mm.
        {"squeezed",
         "身份证",
         {{10, 10}, {95.5, 10}, {10, 117.8}, {95.5, 117.8}},
         {{8, 6}, {97.5, 6}, {8, 121.8}, {97.5, 121.8}}},
        // The custom type's outline is its crop.
        {"custom",
         "自定义",
         {{13, 17}, {400, 30}, {5, 300}, {390, 310}},
         {{13, 17}, {400, 30}, {5, 300}, {390, 310}}},
    };
    for (const MarginCase& c : cases)
        expect_near(crop_corners_around(c.doc, of_type(c.type)), c.crop, 1e-9, c.name);
}

TEST(CropCornersAround, FollowsTheCardsPerspective) {
    // A camera 300 mm above a card tilted 20 degrees about its width: the crop rectangle seen
    // through the same camera is what the corners must be.
    const double f = 2000, tilt = 20 * M_PI / 180, dist = 300, cx = 2000, cy = 1500;
    auto project = [&](double x, double y) {  // card millimetres from its centre
        const double Y = y * std::cos(tilt), Z = dist + y * std::sin(tilt);
        return QPointF(cx + f * x / Z, cy + f * Y / Z);
    };
    auto outline = [&](double hw, double hh) {
        return SourceQuadF{project(-hw, -hh), project(hw, -hh), project(-hw, hh), project(hw, hh)};
    };
    const SourceQuadF card = outline(42.75, 26.95);
    const SourceQuadF crop = crop_corners_around(card, of_type("身份证"));
    expect_near(crop, outline(44.75, 28.95), 1e-6, "tilted card");
    // The near (upper) edge gets more pixels of margin than the far (lower) one.
    EXPECT_GT(card.tl.y() - crop.tl.y(), crop.bl.y() - card.bl.y());
}

TEST(CropCornersAround, AnOutlineWithoutPerspectiveStillGivesFiniteCorners) {
    const SourceQuadF flat{{0, 0}, {100, 0}, {0, 0}, {100, 0}};  // no height at all
    const SourceQuadF crop = crop_corners_around(flat, of_type("身份证"));
    for (QPointF p : {crop.tl, crop.tr, crop.bl, crop.br})
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(CropCornersAround, ToCanvasAndBackToSourcePixels) {
    DisplayMap map;
    map.s = 0.25;
    map.o = QPoint(40, 90);
    map.w = 1000;
    map.h = 750;  // a 4000 x 3000 source
    const QSize source(4000, 3000);
    const SourceQuadF q{{1000.5, 800.5}, {3000.5, 820.5}, {-30, 2200}, {3990.5, 4100}};
    const CornerQuad c = to_canvas(q, map);
    EXPECT_EQ(c.tl, QPointF(40 + 250.125, 90 + 200.125));
    EXPECT_EQ(c.bl, QPointF(40, 90 + 550));  // left of the image: limited to it
    EXPECT_EQ(c.br.y(), 90 + 750);           // below the image: limited to it
    // The crop's way back (c2i) lands on the same source pixels as the batch conversion.
    const SourceQuad back = c2i(c, map, source);
    const SourceQuad direct = to_source_quad(q, source);
    EXPECT_EQ(back.tl, direct.tl);
    EXPECT_EQ(back.tr, direct.tr);
    EXPECT_EQ(direct.tl, QPoint(1000, 800));
    EXPECT_EQ(direct.bl, QPoint(0, 2200));
    EXPECT_EQ(direct.br, QPoint(3990, 3000));
}

TEST(CornerOrder, StorageOrderConvertsToTheWarpOrder) {
    const SourceQuad q{{1, 2}, {3, 4}, {5, 6}, {7, 8}};  // tl, tr, bl, br
    const plenvor::WarpQuad w = to_warp_quad(q);
    EXPECT_EQ(w, (plenvor::WarpQuad{{1, 2}, {5, 6}, {7, 8}, {3, 4}}));  // tl, bl, br, tr
}

}  // namespace

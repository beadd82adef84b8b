// The watermark: border sizes, ink strength, where the copies go, and untouched pixels.
#include <gtest/gtest.h>

#include <QImage>

#include "core/watermark.h"

namespace {

const QString kText = QStringLiteral("仅供XX使用");

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

struct SizeCase {
    int w, h, ow, oh;
};
class WatermarkSize : public testing::TestWithParam<SizeCase> {};

TEST_P(WatermarkSize, AddsABorderOfSixPercentOfTheShorterSide) {
    const SizeCase c = GetParam();
    const QImage out = plenvor::add_watermark(solid(c.w, c.h, Qt::white), kText);
    EXPECT_EQ(out.size(), QSize(c.ow, c.oh));
    EXPECT_EQ(out.format(), QImage::Format_RGB888);
}

INSTANTIATE_TEST_SUITE_P(Table, WatermarkSize,
                         testing::Values(SizeCase{1057, 683, 1137, 763},
                                         SizeCase{1830, 1417, 2000, 1587},
                                         SizeCase{300, 200, 324, 224},
                                         SizeCase{100, 16, 100, 16}));  // pad 0 below 17

TEST(Watermark, UsesAChineseCapableFontHere) {
    // The machines that build this carry a CJK font; without one the text would be boxes.
    EXPECT_FALSE(plenvor::watermark_font_description().isEmpty());
}

TEST(Watermark, DarkensWhiteTo217UnderFullCoverageAndOnlyAlongTheDiagonal) {
    const QImage out = plenvor::add_watermark(solid(1057, 683, Qt::white), kText);
    int darkest = 255, darkened = 0;
    for (int y = 0; y < out.height(); ++y) {
        const uchar* p = out.constScanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 3) {
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey ink only";
            darkest = std::min<int>(darkest, p[0]);
            darkened += p[0] != 255;
        }
    }
    EXPECT_EQ(darkest, 217);
    EXPECT_GT(darkened, 1000);
    // Each of the three copies shows near its anchor on the diagonal (15 %, 50 %, 85 %);
    // the corners away from the diagonal stay white.
    auto dark_near = [&](int cx, int cy, int r) {
        for (int y = std::max(0, cy - r); y < std::min(out.height(), cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(out.width(), cx + r); ++x)
                if (out.pixelColor(x, y) != QColor(Qt::white)) return true;
        return false;
    };
    for (double f : {0.15, 0.5, 0.85})
        EXPECT_TRUE(dark_near(40 + int(1057 * f), 40 + int(683 * f), 80)) << f;
    EXPECT_FALSE(dark_near(1137 - 100, 100, 100));
    EXPECT_FALSE(dark_near(100, 763 - 100, 100));
}

TEST(Watermark, KeepsInputPixelsExceptWhereTextDarkensThem) {
    // A pattern of every kind of colour, so that a shifted or recoloured copy would show.
    QImage img(400, 300, QImage::Format_RGB888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            img.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    const QImage before = img.copy();
    const QImage out = plenvor::add_watermark(img, kText);
    EXPECT_EQ(img, before);  // the input is not changed
    const int pad = 18;      // int(300 * 0.06)
    ASSERT_EQ(out.size(), QSize(400 + 2 * pad, 300 + 2 * pad));
    int changed = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const QColor a = img.pixelColor(x, y), b = out.pixelColor(x + pad, y + pad);
            if (a == b) continue;
            ++changed;
            // Darkened by at most alpha 38: c * 217 / 255, rounded, and never lightened.
            for (auto [ca, cb] :
                 {std::pair{a.red(), b.red()}, {a.green(), b.green()}, {a.blue(), b.blue()}}) {
                ASSERT_LE(cb, ca);
                ASSERT_GE(cb, (ca * 217) / 255);
            }
        }
    }
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 400 * 300 / 4);
    // The border is white where no text reaches it.
    EXPECT_EQ(out.pixelColor(out.width() - 1, 0), QColor(Qt::white));
    EXPECT_EQ(out.pixelColor(0, out.height() - 1), QColor(Qt::white));
}

}  // namespace

// Finding the content of a page: every pixel that is not white ends up inside a box; and a
// page encoded and decoded again comes back at its place, drawn content exactly.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstring>

#include "fixtures.h"
#include "io/page_decoding.h"
#include "io/page_encoding.h"

namespace plenvor {
namespace {

struct BoxCase {
    const char* name;
    std::vector<QRect> marks;  // filled black, except 1 x 1 marks, which are (255, 254, 255)
    std::vector<QRect> boxes;
};

class ContentBoxes : public testing::TestWithParam<BoxCase> {};

TEST_P(ContentBoxes, HoldEveryMarkAndNothingMore) {
    QImage page = test::solid(300, 400, Qt::white);
    for (const QRect& mark : GetParam().marks) {
        if (mark.size() == QSize(1, 1)) {
            uchar* px = page.scanLine(mark.y()) + 3 * mark.x();
            px[1] = 254;  // one channel off white is content too
        } else {
            QPainter(&page).fillRect(mark, Qt::black);
        }
    }
    EXPECT_EQ(content_boxes(page), GetParam().boxes);
}

const int gap = kMinBlankGap;
INSTANTIATE_TEST_SUITE_P(
    Pages, ContentBoxes,
    testing::Values(
        BoxCase{"blank", {}, {}}, BoxCase{"one_block", {{10, 20, 30, 40}}, {{10, 20, 30, 40}}},
        BoxCase{"corners", {{0, 0, 1, 1}, {299, 399, 1, 1}}, {{0, 0, 1, 1}, {299, 399, 1, 1}}},
        BoxCase{"side_by_side", {{10, 20, 30, 40}, {200, 30, 50, 10}}, {{10, 20, 240, 40}}},
        BoxCase{"apart",
                {{10, 20, 30, 40}, {5, 60 + gap, 8, 8}},
                {{10, 20, 30, 40}, {5, 60 + gap, 8, 8}}},
        BoxCase{"close", {{10, 20, 30, 40}, {5, 59 + gap, 8, 8}}, {{5, 20, 35, 47 + gap}}},
        BoxCase{"last_pixel_of_a_row", {{299, 5, 1, 1}}, {{299, 5, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

double psnr(const QImage& a, const QImage& b, const QRect& box) {
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left() * 3; x < (box.right() + 1) * 3; ++x) {
            const int d = int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]);
            sum += d * d;
        }
    const double mse = sum / (double(box.width()) * box.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255 / mse);
}

// A drawn block (kept losslessly) and a scan-like block (kept as JPEG) on one odd-sized page,
// neither at a multiple of 8 or at the edge, so a wrong offset or row length shows.
TEST(DecodePage, GivesBackThePageItWasMadeFrom) {
    QImage page = test::solid(701, 905, Qt::white);
    QPainter(&page).fillRect(QRect(13, 21, 333, 97), QColor(200, 30, 40));
    const QImage noise = test::noisy_page(411, 301, 7);
    for (int y = 0; y < noise.height(); ++y)
        std::memcpy(page.scanLine(500 + y) + 3 * 277, noise.constScanLine(y), 3 * 411);
    const EncodedPage encoded = encode_page(page);
    ASSERT_EQ(encoded.pieces.size(), size_t(2));
    EXPECT_EQ(encoded.pieces[0].codec, Codec::Flate);
    EXPECT_EQ(encoded.pieces[1].codec, Codec::Jpeg);

    const QImage back = decode_page(encoded);
    ASSERT_EQ(back.size(), page.size());
    ASSERT_EQ(back.format(), QImage::Format_RGB888);
    const QRect scan(277, 500, 411, 301);
    EXPECT_GE(psnr(back, page, scan), 40.0);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (!scan.contains(x, y)) {
                ASSERT_EQ(back.pixel(x, y), page.pixel(x, y)) << x << ", " << y;
            }
}

}  // namespace
}  // namespace plenvor

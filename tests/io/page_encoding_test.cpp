// Finding the content of a page: every pixel that is not white ends up inside a box.
#include <gtest/gtest.h>

#include <QPainter>

#include "fixtures.h"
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

}  // namespace
}  // namespace plenvor

// Identity-document pages: 1:1 scaling and the four modes, with and without watermark.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "core/errors.h"
#include "core/id_layout.h"

namespace {

using plenvor::Size;

constexpr Size kCard{1057, 683};
constexpr Size kRegister{1830, 1417};
// One colour per document, all different, because box_of tells documents apart by exact colour.
// There are four entries, so documents() takes n up to 4.
const QColor kColours[] = {QColor(200, 30, 30), QColor(30, 160, 60), QColor(30, 60, 200),
                           QColor(230, 160, 20)};

QImage solid(Size s, QColor c) {
    QImage img(s.w, s.h, QImage::Format_RGB888);
    img.fill(c);
    return img;
}

std::vector<QImage> documents(int n, Size s) {
    std::vector<QImage> docs;
    for (int i = 0; i < n; ++i) docs.push_back(solid(s, kColours[i]));
    return docs;
}

// The bounding box of the pixels of exactly `colour`; null when there are none.
QRect box_of(const QImage& page, QColor colour) {
    // Reads three bytes a pixel in red, green, blue order, so the page must be Format_RGB888. Only
    // exact matches count; a pixel blended with another colour is left out of the box.
    const uchar r = uchar(colour.red()), g = uchar(colour.green()), b = uchar(colour.blue());
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* p = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x, p += 3) {
            if (p[0] != r || p[1] != g || p[2] != b) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    // Both corners are inclusive: columns 166 to 1222 give a width of 1057. x1 is still -1 when no
    // pixel matched.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

struct LayoutCase {
    const char* mode;
    int n;
    bool watermark;
    QPoint first, second;  // top-left of each (watermarked) image; second (-1, -1): absent
};

class IdLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(IdLayout, PlacesIdentityCardsAtTheirPositions) {
    const LayoutCase c = GetParam();
    // A short text keeps the document's corners clear of ink, so its box is exact.
    const plenvor::PageList pages =
        plenvor::id_pages(documents(c.n, kCard), plenvor::mode_or_last<plenvor::IdMode>(c.mode),
                          c.watermark ? "水印" : "  ", kCard);
    ASSERT_EQ(pages.size(), 1u);
    // A watermark adds a margin of 40 pixels around the card, so its colour starts inside the
    // placed image. For "col" with three documents the image is at (86, 554) and the card at (126,
    // 594). A text of two spaces must add no margin.
    const QPoint pad = c.watermark ? QPoint(40, 40) : QPoint(0, 0);
    EXPECT_EQ(box_of(pages[0], kColours[0]), QRect(c.first + pad, QSize(1057, 683)));
    // Only x is tested for the absent marker, so a real second position needs an x of 0 or more.
    if (c.second.x() < 0) {
        EXPECT_TRUE(box_of(pages[0], kColours[1]).isNull());
    } else {
        EXPECT_EQ(box_of(pages[0], kColours[1]), QRect(c.second + pad, QSize(1057, 683)));
    }
    // A third document never shows on a one-page mode.
    EXPECT_TRUE(box_of(pages[0], kColours[2]).isNull());
    // The count is asked for without any images and has to agree with what was drawn: three
    // documents in "row2" still give 2.
    EXPECT_EQ(plenvor::id_documents_placed(c.n, plenvor::mode_or_last<plenvor::IdMode>(c.mode)),
              c.second.x() < 0 ? 1 : 2);
}

// Two documents sit either side of a 35 pixel gap. In "col" the left one ends at x = 1223 and the
// right one starts at 1258: 1223 - 1057 = 166, or 1223 - 1137 = 86 with the margins. In "row2" the
// upper one ends at y = 918: 918 - 683 = 235. "single" and "multi" centre theirs on rows 906 and
// 2600. A lone document is centred across the page: 1240 - 528 = 712.
INSTANTIATE_TEST_SUITE_P(Modes, IdLayout,
                         testing::Values(LayoutCase{"col", 2, false, {166, 594}, {1258, 594}},
                                         LayoutCase{"col", 3, true, {86, 554}, {1258, 554}},
                                         LayoutCase{"row2", 3, false, {712, 235}, {712, 953}},
                                         LayoutCase{"row2", 2, true, {672, 155}, {672, 953}},
                                         LayoutCase{"single", 3, false, {712, 565}, {712, 2259}},
                                         LayoutCase{"single", 2, true, {672, 525}, {672, 2219}},
                                         LayoutCase{"multi", 2, false, {712, 565}, {712, 2259}},
                                         LayoutCase{"unknown", 2, true, {672, 525}, {672, 2219}},
                                         LayoutCase{"col", 1, false, {712, 594}, {-1, -1}},
                                         LayoutCase{"row2", 1, true, {672, 554}, {-1, -1}},
                                         LayoutCase{"single", 1, false, {712, 565}, {-1, -1}}));

TEST(IdLayout, MultiMakesAPagePerPairWithTheOddOneOnTop) {
    const plenvor::PageList pages =
        plenvor::id_pages(documents(3, kCard), plenvor::IdMode::multi, "", kCard);
    ASSERT_EQ(pages.size(), 2u);
    // The third document opens the second page in the upper place, the same (712, 565) that
    // "single" gives its first document.
    EXPECT_EQ(box_of(pages[1], kColours[2]), QRect(712, 565, 1057, 683));
    EXPECT_EQ(plenvor::id_documents_placed(3, plenvor::IdMode::multi), 3);
    EXPECT_TRUE(box_of(pages[1], kColours[0]).isNull());
    for (const QImage& page : pages) EXPECT_EQ(page.size(), QSize(2480, 3507));
}

TEST(IdLayout, HouseholdRegistersAreCutAtThePageEdges) {
    struct Case {
        const char* mode;
        // Given in page coordinates after clipping. In "col" the left register runs from -607 to
        // 1222, which leaves 1223 columns from x = 0; the right one starts at 1258 and keeps 1222.
        QRect first, second;  // the visible parts
    };
    const Case cases[] = {
        // x0 = -607, x1 = 1258, y = 227: wider than the page, cut on both sides.
        {"col", QRect(0, 227, 1830 - 607, 1417), QRect(1258, 227, 2480 - 1258, 1417)},
        // y0 = -499, y1 = 953: the upper one is cut at the top.
        {"row2", QRect(325, 0, 1830, 1417 - 499), QRect(325, 953, 1830, 1417)},
        {"single", QRect(325, 198, 1830, 1417), QRect(325, 1892, 1830, 1417)},
    };
    for (const Case& c : cases) {
        // The result of parse_mode is dereferenced unchecked, so the table may hold only mode
        // names it accepts.
        const plenvor::PageList pages = plenvor::id_pages(
            documents(2, kRegister), *plenvor::parse_mode<plenvor::IdMode>(c.mode), "", kRegister);
        ASSERT_EQ(pages.size(), 1u) << c.mode;
        EXPECT_EQ(box_of(pages[0], kColours[0]), c.first) << c.mode;
        EXPECT_EQ(box_of(pages[0], kColours[1]), c.second) << c.mode;
    }
}

TEST(IdLayout, NoDocumentsIsAUserInputError) {
    try {
        // The list is not empty, but null images do not count as documents.
        plenvor::id_pages({QImage(), QImage()}, plenvor::IdMode::multi, "水印", kCard);
        FAIL() << "expected UserInputError";
    } catch (const plenvor::UserInputError& e) {
        EXPECT_STREQ(e.what(), "请至少导入一张证件图片。");
    }
}

TEST(IdScaleTo1to1, SameSizeIsTheSameImageOtherwiseStretchedToTheTarget) {
    const QImage exact = solid(kCard, Qt::red);
    // QImage copies share their pixels until one is written to, so equal addresses show that
    // nothing was copied or rescaled. constBits() matters here, since bits() would detach the
    // image and change the address.
    EXPECT_EQ(plenvor::id_scale_to_1to1(exact, kCard).constBits(), exact.constBits());
    // Smaller, larger, and one row too tall: even that last one must be rescaled. The proportions
    // are not kept, as the square source shows.
    for (const QSize s : {QSize(500, 500), QSize(3000, 4000), QSize(1057, 684)}) {
        const QImage out =
            plenvor::id_scale_to_1to1(solid({s.width(), s.height()}, Qt::red), kCard);
        EXPECT_EQ(out.size(), QSize(1057, 683));
        EXPECT_EQ(out.pixelColor(528, 341), QColor(Qt::red));
    }
}

}  // namespace

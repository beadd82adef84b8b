#include <gtest/gtest.h>

#include <vector>

#include "core/cut_lines.h"
#include "core/geometry.h"
#include "core/page_layout.h"
#include "test_support.h"

namespace plenvor {
namespace {

using test::noise;
using test::pixel;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kGrey = qRgb(160, 160, 160);

// Pixels that differ between two pages of the same size.
std::vector<QPoint> differences(const QImage& a, const QImage& b) {
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (pixel(a, x, y) != pixel(b, x, y)) out.push_back({x, y});
    return out;
}

struct Case {
    const char* name;
    bool invoice;
    int mode;  // InvoiceMode or TicketMode
    int documents;
    bool across, down;  // the horizontal and the vertical line expected on page 1
};

class CutLines : public ::testing::TestWithParam<Case> {};

// Documents that fill their boxes, so a line that strayed into one would change it.
std::vector<QImage> big_documents(int n) {
    std::vector<QImage> docs;
    for (int k = 0; k < n; ++k) docs.push_back(noise(2600, 3600, k + 1));
    return docs;
}

TEST_P(CutLines, DrawsOnlyTheGuidesInTheGaps) {
    const Case c = GetParam();
    const auto docs = big_documents(c.documents);
    const PageList plain = c.invoice ? invoice_pages(docs, InvoiceMode(c.mode))
                                     : ticket_pages(docs, TicketMode(c.mode));
    const PageList cut = c.invoice ? invoice_pages(docs, InvoiceMode(c.mode), true)
                                   : ticket_pages(docs, TicketMode(c.mode), true);
    ASSERT_EQ(plain.size(), cut.size());
    const auto changed = differences(plain[0], cut[0]);
    if (!c.across && !c.down) {
        EXPECT_TRUE(changed.empty());
        return;
    }
    ASSERT_FALSE(changed.empty());
    for (const QPoint& p : changed) {
        EXPECT_EQ(pixel(cut[0], p.x(), p.y()), kGrey);
        const bool on_row = p.y() == cut::row - 1 || p.y() == cut::row;
        const bool on_column = p.x() == cut::column - 1 || p.x() == cut::column;
        ASSERT_TRUE((c.across && on_row) || (c.down && on_column)) << p.x() << "," << p.y();
    }
    // Dashes of 23 pixels and gaps of 11, counted from the margin, to the last printable pixel.
    struct Probe {
        int along;
        QRgb colour;
    };
    const Probe probes[] = {{0, kGrey}, {22, kGrey}, {23, kWhite}, {33, kWhite}, {34, kGrey}};
    for (const Probe& probe : probes) {
        if (c.across) {
            EXPECT_EQ(pixel(cut[0], slot::mx + probe.along, cut::row), probe.colour);
            EXPECT_EQ(pixel(cut[0], slot::mx + probe.along, cut::row - 1), probe.colour);
        }
        if (c.down) {
            EXPECT_EQ(pixel(cut[0], cut::column, slot::my + probe.along), probe.colour);
        }
    }
    if (c.across) {
        EXPECT_EQ(pixel(cut[0], slot::mx - 1, cut::row), kWhite);
        EXPECT_EQ(pixel(cut[0], slot::mx + slot::uw - 1, cut::row), kGrey);  // 2362 = 69 * 34 + 16
        EXPECT_EQ(pixel(cut[0], slot::mx + slot::uw, cut::row), kWhite);
        EXPECT_EQ(pixel(cut[0], A4W / 2, cut::row + 1), kWhite);
    }
    if (c.down) {
        EXPECT_EQ(pixel(cut[0], cut::column, slot::my - 1), kWhite);
        EXPECT_EQ(pixel(cut[0], cut::column, slot::my + 2 * slot::half_h), kWhite);
        EXPECT_EQ(pixel(cut[0], cut::column + 1, slot::my), kWhite);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CutLines,
    ::testing::Values(Case{"InvoicePair", true, int(InvoiceMode::two), 2, true, false},
                      Case{"InvoiceRepeat", true, int(InvoiceMode::repeat), 1, true, false},
                      Case{"InvoiceAlone", true, int(InvoiceMode::two), 1, false, false},
                      Case{"InvoiceSingle", true, int(InvoiceMode::single), 3, false, false},
                      Case{"TicketHalves", false, int(TicketMode::two), 2, true, false},
                      Case{"TicketTopRow", false, int(TicketMode::two22), 2, true, true},
                      Case{"TicketThree", false, int(TicketMode::four), 3, true, true},
                      Case{"TicketAlone", false, int(TicketMode::four), 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CutLines, LastPageOfAnOddBatchHasNone) {
    const auto docs = big_documents(3);
    const PageList plain = invoice_pages(docs, InvoiceMode::multi);
    const PageList cut = invoice_pages(docs, InvoiceMode::multi, true);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_FALSE(differences(plain[0], cut[0]).empty());
    EXPECT_TRUE(differences(plain[1], cut[1]).empty());
}

// A document that reaches over the seam keeps every pixel; the line resumes beyond it.
TEST(CutLines, StopsAtADocumentsEdge) {
    QImage page = a4_blank();
    const PagePlan plan{{0, slot::half_box, {1240, 1753}}, {1, slot::half_box, slot::half_bottom}};
    const std::vector<QSize> pasted{QSize(200, 100), QSize(10, 10)};  // rows 1703..1802
    draw_cut_lines(page, plan, pasted);
    for (int x = 1140; x < 1340; ++x) EXPECT_EQ(pixel(page, x, cut::row), kWhite) << x;
    EXPECT_EQ(pixel(page, slot::mx, cut::row), kGrey);
    // The dash the document interrupts would have run on to 1340 - 1 = 59 + 37 * 34 + 22; the
    // next one starts at 59 + 38 * 34 = 1351.
    EXPECT_EQ(pixel(page, 1350, cut::row), kWhite);
    EXPECT_EQ(pixel(page, 1351, cut::row), kGrey);
}

}  // namespace
}  // namespace plenvor

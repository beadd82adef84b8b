#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/geometry.h"
#include "core/page_layout.h"
#include "test_support.h"

namespace plenvor {
namespace {

using test::noise;
using test::pixel;
using test::solid;

// Documents 1, 2, 3 ... are small solid blocks of distinct colours, small enough that no mode
// resizes them, so each keeps its colour and can be recognised wherever it lands.
QRgb colour_of(int k) { return qRgb(20 * k, 250 - 20 * k, (60 * k) % 256); }

std::vector<QImage> documents(int n) {
    std::vector<QImage> docs;
    for (int k = 1; k <= n; ++k) docs.push_back(solid(101, 61, colour_of(k)));
    return docs;
}

// What lies at the six places a document can be centred, in the order top half slot, bottom
// half slot, then the grid cells TL, TR, BL, BR: '1'... for a document, '-' for white. The
// whole page is also checked to hold nothing but those documents on white.
std::string describe(const QImage& page, int n) {
    EXPECT_EQ(page.size(), QSize(A4W, A4H));
    const Point places[] = {slot::half_top,      slot::half_bottom,   slot::grid_cells[0],
                            slot::grid_cells[1], slot::grid_cells[2], slot::grid_cells[3]};
    std::string text;
    qint64 placed_area = 0;
    for (const Point p : places) {
        const QRgb c = pixel(page, p.x, p.y);
        char mark = c == qRgb(255, 255, 255) ? '-' : '?';
        for (int k = 1; k <= n; ++k)
            if (c == colour_of(k)) mark = char('0' + k);
        if (mark != '-') {
            placed_area += 101 * 61;
            // The block is centred on the place: top-left at centre minus half the size.
            EXPECT_EQ(pixel(page, p.x - 50, p.y - 30), c);
            EXPECT_EQ(pixel(page, p.x + 50, p.y + 30), c);
            EXPECT_EQ(pixel(page, p.x - 51, p.y - 30), qRgb(255, 255, 255));
            EXPECT_EQ(pixel(page, p.x + 50, p.y + 31), qRgb(255, 255, 255));
        }
        text += mark;
    }
    qint64 coloured = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            coloured += (row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) != 255;
    }
    EXPECT_EQ(coloured, placed_area) << "something drawn outside the places";
    return text;
}

struct ModeCase {
    const char* mode;
    int n;
    std::vector<std::string> pages;  // describe() of each page
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c) {
    return os << c.mode << " n=" << c.n;
}

// The highest document number the described pages show: the count a plan places.
int highest_shown(const std::vector<std::string>& pages) {
    int highest = 0;
    for (const std::string& page : pages)
        for (const char mark : page)
            if (mark >= '1' && mark <= '9') highest = std::max(highest, mark - '0');
    return highest;
}

class InvoiceModes : public testing::TestWithParam<ModeCase> {};

TEST_P(InvoiceModes, PlaceInvoicesInTheHalfSlots) {
    const ModeCase& c = GetParam();
    const PageList pages = invoice_pages(documents(c.n), mode_or_last<InvoiceMode>(c.mode));
    ASSERT_EQ(pages.size(), c.pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(describe(pages[i], c.n), c.pages[i]) << "page " << i + 1;
    EXPECT_EQ(documents_placed(plan_invoice_pages(c.n, mode_or_last<InvoiceMode>(c.mode))),
              highest_shown(c.pages));
}

INSTANTIATE_TEST_SUITE_P(
    Table, InvoiceModes,
    testing::Values(ModeCase{"single", 1, {"1-----"}}, ModeCase{"single", 5, {"1-----"}},
                    ModeCase{"repeat", 1, {"11----"}}, ModeCase{"repeat", 3, {"11----"}},
                    ModeCase{"two", 1, {"1-----"}}, ModeCase{"two", 2, {"12----"}},
                    ModeCase{"two", 5, {"12----"}}, ModeCase{"multi", 1, {"1-----"}},
                    ModeCase{"multi", 2, {"12----"}}, ModeCase{"multi", 3, {"12----", "3-----"}},
                    ModeCase{"multi", 4, {"12----", "34----"}},
                    ModeCase{"multi", 5, {"12----", "34----", "5-----"}},
                    // Any unknown mode lays out like "multi"; modes match exactly.
                    ModeCase{"whatever", 3, {"12----", "3-----"}},
                    ModeCase{"Two", 3, {"12----", "3-----"}}));

class TicketModes : public testing::TestWithParam<ModeCase> {};

TEST_P(TicketModes, PlaceTicketsInHalfSlotsOrGridCells) {
    const ModeCase& c = GetParam();
    const PageList pages = ticket_pages(documents(c.n), mode_or_last<TicketMode>(c.mode));
    ASSERT_EQ(pages.size(), c.pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(describe(pages[i], c.n), c.pages[i]) << "page " << i + 1;
    EXPECT_EQ(documents_placed(plan_ticket_pages(c.n, mode_or_last<TicketMode>(c.mode))),
              highest_shown(c.pages));
}

INSTANTIATE_TEST_SUITE_P(
    Table, TicketModes,
    testing::Values(ModeCase{"single", 1, {"1-----"}}, ModeCase{"single", 4, {"1-----"}},
                    ModeCase{"two", 1, {"1-----"}}, ModeCase{"two", 2, {"12----"}},
                    ModeCase{"two", 5, {"12----"}}, ModeCase{"two22", 1, {"--1---"}},
                    ModeCase{"two22", 2, {"--12--"}}, ModeCase{"two22", 9, {"--12--"}},
                    ModeCase{"four", 1, {"--1---"}}, ModeCase{"four", 2, {"--12--"}},
                    ModeCase{"four", 3, {"--123-"}}, ModeCase{"four", 4, {"--1234"}},
                    ModeCase{"four", 5, {"--1234", "--5---"}},
                    ModeCase{"four", 9, {"--1234", "--5678", "--9---"}},
                    ModeCase{"", 5, {"--1234", "--5---"}}));

TEST(PageModes, NoDocumentsIsAUserError) {
    for (const char* mode : {"single", "repeat", "two", "multi"}) {
        try {
            invoice_pages({}, mode_or_last<InvoiceMode>(mode));
            ADD_FAILURE() << mode;
        } catch (const UserInputError& e) {
            EXPECT_STREQ(e.what(), "请至少添加 1 张发票图片。");
        }
    }
    for (const char* mode : {"single", "two", "two22", "four"}) {
        try {
            ticket_pages({}, mode_or_last<TicketMode>(mode));
            ADD_FAILURE() << mode;
        } catch (const UserInputError& e) {
            EXPECT_STREQ(e.what(), "请至少添加 1 张火车票图片。");
        }
    }
}

// The bounding box of the non-white pixels of `page` inside `area`.
QRect ink(const QImage& page, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x)
            if ((row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) != 255) box |= QRect(x, y, 1, 1);
    }
    return box;
}

const QRect kTopHalf(0, 0, A4W, 1753), kBottomHalf(0, 1753, A4W, A4H - 1753);
const QRect kCells[4] = {QRect(0, 0, 1240, 1753), QRect(1240, 0, A4W - 1240, 1753),
                         QRect(0, 1753, 1240, A4H - 1753),
                         QRect(1240, 1753, A4W - 1240, A4H - 1753)};

struct Landing {
    QSize source;
    QSize fitted;
    std::vector<QPoint> top_left;  // top, bottom half slot; or TL, TR, BL, BR cell
};

std::ostream& operator<<(std::ostream& os, const Landing& c) {
    return os << c.source.width() << "x" << c.source.height();
}

class InvoiceLanding : public testing::TestWithParam<Landing> {};

// "repeat" puts one fitted invoice in both half slots.
TEST_P(InvoiceLanding, FittedInvoiceLandsAtTheSlotPositions) {
    const Landing& c = GetParam();
    const PageList pages = invoice_pages(
        {solid(c.source.width(), c.source.height(), qRgb(90, 10, 40))}, InvoiceMode::repeat);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ink(pages[0], kTopHalf), QRect(c.top_left[0], c.fitted));
    EXPECT_EQ(ink(pages[0], kBottomHalf), QRect(c.top_left[1], c.fitted));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, InvoiceLanding,
    testing::Values(Landing{{2835, 1654}, {2362, 1378}, {{59, 217}, {59, 1911}}},
                    Landing{{2480, 3507}, {1181, 1671}, {{650, 71}, {650, 1765}}},
                    Landing{{1000, 600}, {1000, 600}, {{740, 606}, {740, 2300}}}));

class TicketLanding : public testing::TestWithParam<Landing> {};

TEST_P(TicketLanding, FittedTicketLandsInEachGridCell) {
    const Landing& c = GetParam();
    const QImage ticket = solid(c.source.width(), c.source.height(), qRgb(0, 90, 40));
    const PageList pages = ticket_pages({ticket, ticket, ticket, ticket}, TicketMode::four);
    ASSERT_EQ(pages.size(), 1u);
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(ink(pages[0], kCells[cell]), QRect(c.top_left[cell], c.fitted)) << cell;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TicketLanding,
    testing::Values(
        Landing{{2000, 1260}, {1170, 737}, {{64, 538}, {1245, 538}, {64, 2232}, {1245, 2232}}},
        Landing{{1260, 2000}, {1060, 1683}, {{119, 65}, {1300, 65}, {119, 1759}, {1300, 1759}}},
        Landing{{1011, 638}, {1011, 638}, {{144, 587}, {1325, 587}, {144, 2281}, {1325, 2281}}}));

TEST(TicketLandingHalf, LandscapeTicketFitsTheHalfSlotUnshrunk) {
    const QImage ticket = solid(2000, 1260, qRgb(0, 90, 40));
    const PageList pages = ticket_pages({ticket, ticket}, TicketMode::two);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(ink(pages[0], kTopHalf), QRect(240, 276, 2000, 1260));
    EXPECT_EQ(ink(pages[0], kBottomHalf), QRect(240, 1970, 2000, 1260));
}

TEST(Repeat, CopiesAreIdenticalOneHalfSlotApart) {
    const QImage invoice = noise(2835, 1654, 7);
    const PageList pages = invoice_pages({invoice, noise(900, 500, 8)}, InvoiceMode::repeat);
    ASSERT_EQ(pages.size(), 1u);
    const QImage& page = pages[0];
    const QImage top = page.copy(59, 217, 2362, 1378);
    EXPECT_EQ(page.copy(59, 217 + slot::half_h, 2362, 1378), top);
    EXPECT_EQ(top.size(), QSize(2362, 1378));
}

TEST(Determinism, SameInputGivesTheSamePages) {
    const std::vector<QImage> docs = {noise(2835, 1654, 1), noise(1300, 2100, 2),
                                      noise(700, 400, 3)};
    EXPECT_EQ(invoice_pages(docs, InvoiceMode::multi), invoice_pages(docs, InvoiceMode::multi));
    EXPECT_EQ(ticket_pages(docs, TicketMode::four), ticket_pages(docs, TicketMode::four));
}

// Batch output composes into one reused page; what was on it before must not show through.
TEST(ComposePage, ReusedPageMatchesAFreshOne) {
    const std::vector<QImage> docs = {noise(2835, 1654, 4), noise(1000, 600, 5)};
    const LayoutPlan plan = plan_invoice_pages(2, InvoiceMode::two);
    QImage page = a4_blank();
    page.fill(Qt::black);
    compose_page(page, plan[0], docs);
    EXPECT_EQ(page, compose_pages(plan, docs).at(0));
}

}  // namespace
}  // namespace plenvor

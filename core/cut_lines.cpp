/*
 * Draws dashed seam lines on a composed page, leaving the documents on it untouched.
 * draw_cut_lines first works out the rectangle each document covers; horizontal and vertical then
 * walk the dashes and pass each pixel to set_grey, which skips those inside a rectangle.
 */
#include "cut_lines.h"

#include <algorithm>

namespace plenvor {

namespace {

struct Rect {
    int x0, y0, x1, y1;  // inclusive
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Where paste_center puts a document of `size` centred on `centre`.
Rect placed_rect(Point centre, QSize size) {
    // Integer halving decides the edge: on centre 100, a width of 5 covers 98 to 102 and a width
    // of 4 covers 98 to 101.
    const int x0 = centre.x - size.width() / 2, y0 = centre.y - size.height() / 2;
    return {x0, y0, x0 + size.width() - 1, y0 + size.height() - 1};
}

// `along` counts from the margin: 0 to 22 are drawn, 23 to 33 stay white, and 34 starts the next
// dash.
bool dashed_on(int along) { return along % (cut::dash + cut::space) < cut::dash; }

void set_grey(QImage& page, int x, int y, const std::vector<Rect>& documents) {
    if (x < 0 || y < 0 || x >= page.width() || y >= page.height()) return;
    for (const Rect& r : documents)
        if (r.holds(x, y)) return;
    uchar* p = page.scanLine(y) + 3 * x;
    p[0] = p[1] = p[2] = cut::grey;
}

void horizontal(QImage& page, const std::vector<Rect>& documents) {
    for (int x = slot::mx; x < slot::mx + slot::uw; ++x)
        if (dashed_on(x - slot::mx))
            for (int y = cut::row - cut::width / 2; y < cut::row - cut::width / 2 + cut::width; ++y)
                set_grey(page, x, y, documents);
}

void vertical(QImage& page, const std::vector<Rect>& documents) {
    for (int y = slot::my; y < slot::my + 2 * slot::half_h; ++y)
        if (dashed_on(y - slot::my))
            for (int x = cut::column - cut::width / 2;
                 x < cut::column - cut::width / 2 + cut::width; ++x)
                set_grey(page, x, y, documents);
}

}  // namespace

void draw_cut_lines(QImage& page, const PagePlan& plan, const std::vector<QSize>& pasted) {
    if (plan.size() < 2) return;
    std::vector<Rect> documents;
    documents.reserve(plan.size());
    // `pasted` needs an entry for every placement; at() throws if it is shorter than the plan.
    for (size_t i = 0; i < plan.size(); ++i)
        documents.push_back(placed_rect(plan[i].centre, pasted.at(i)));
    const bool grid = std::any_of(plan.begin(), plan.end(),
                                  [](const Placement& p) { return p.box == slot::grid_box; });
    horizontal(page, documents);
    if (grid) vertical(page, documents);
}

}  // namespace plenvor

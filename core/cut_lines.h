#pragma once
// Cut guides: thin dashed grey lines on an invoice or ticket page where the sheet is to be cut,
// drawn on the page itself so that the preview, the print and the PDF all show them.
#include <QImage>
#include <QSize>
#include <vector>

#include "geometry.h"
#include "page_layout.h"

namespace plenvor {

namespace cut {
inline constexpr int width = 2;         // page pixels across a line, one each side of the seam
inline constexpr int dash = mm2px(2);   // 23 pixels drawn ...
inline constexpr int space = mm2px(1);  // ... then 11 left white, from the line's start
inline constexpr int grey = 160;        // the lines' colour, (160, 160, 160)
// The seams the lines straddle: the first row of the bottom half slot and the first column
// of the right-hand grid cells.
inline constexpr int row = slot::my + slot::half_h;  // 1753
inline constexpr int column = slot::mx + slot::hw;   // 1240
}  // namespace cut

// Draws the cut guides of one composed page onto `page` (A4, RGB888): a horizontal line across
// the printable width on the seam between the half slots when the page places two documents in
// half slots, and a cross on the seams between the grid cells when it places two or more in
// grid cells. A page with fewer than two placements gets none. Each line covers rows (or
// columns) seam - 1 and seam, from the first to the last printable pixel, in dashes starting at
// the margin. `pasted[i]` is the size of the document pasted for `plan[i]`, centred as
// paste_center centres it: none of its pixels is changed, so a line stops at its edge.
void draw_cut_lines(QImage& page, const PagePlan& plan, const std::vector<QSize>& pasted);

}  // namespace plenvor

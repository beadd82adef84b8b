#pragma once
// Where a page image lands on a printer's paper. Qt-free: shared by every back end.
#include "core/geometry.h"

namespace plenvor::printing {

using plenvor::Point;
using plenvor::Size;

// A rectangle in device pixels of the printable area. It may start left of or above the area
// (negative dx, dy) and reach beyond it: the spooler prints only what lies inside.
struct DeviceRect {
    int dx = 0;
    int dy = 0;
    int dw = 0;
    int dh = 0;
    friend constexpr bool operator==(DeviceRect, DeviceRect) = default;
};

// Scales an iw x ih image by one factor s = min(pw / iw, ph / ih) (in double precision, so it
// may enlarge) to the largest size that fits pw x ph, and centres it. The scaled sides are cut
// toward zero, not rounded: 2480 on 624 gives 623 because 2480 * (624 / 2480.0) is 623.99...
// The halves of the leftover drop their remainder, so an odd pixel goes right or below.
// 2480 x 3507 on 4760 x 6814 gives 4760 x 6731 at (0, 41).
constexpr DeviceRect place_image(int iw, int ih, int pw, int ph) {
    const Fit fit = fit_rect({iw, ih}, {pw, ph}, true);
    return {fit.offset.x, fit.offset.y, fit.size.w, fit.size.h};
}

// A printer's whole sheet of paper as it reports it, in its device pixels.
struct Sheet {
    Size paper;       // the sheet, margins included
    Point offset;     // the printable area's top-left corner on the sheet
    int dpi_x = DPI;  // device pixels per inch, across
    int dpi_y = DPI;  // and down; may differ from dpi_x
    friend constexpr bool operator==(const Sheet&, const Sheet&) = default;
};

// The sheet can carry an image at its own size: positive paper sides and resolutions.
constexpr bool usable(const Sheet& sheet) {
    return sheet.paper.w > 0 && sheet.paper.h > 0 && sheet.dpi_x > 0 && sheet.dpi_y > 0;
}

// An iw x ih image of `image_dpi` pixels per inch at its own size, its centre on the centre of
// the sheet, as a rectangle of the printable area (so place_image's and this one's results go
// to the same back end call). Each side is iw * dpi_x / image_dpi (ih * dpi_y / image_dpi), in
// whole numbers cut toward zero, at least 1. The sheet's leftover is halved with floor_half:
// an odd pixel goes right or below, and an image larger than the sheet overhangs the top and
// left edges by the extra pixel. Nothing is scaled to fit: what lies in the margins or off the
// sheet is not printed. Requires usable(sheet) and image_dpi > 0.
// A4 (2480 x 3507) at 600 dpi on a 4960 x 7015 sheet whose printable area starts at (99, 99):
// 4960 x 7014 at (-99, -99), covering the sheet.
constexpr DeviceRect place_actual_size(int iw, int ih, const Sheet& sheet, int image_dpi = DPI) {
    const auto device_px = [image_dpi](int px, int dpi) {
        const long long side = static_cast<long long>(px) * dpi / image_dpi;
        return side < 1 ? 1 : static_cast<int>(side);
    };
    const int dw = device_px(iw, sheet.dpi_x), dh = device_px(ih, sheet.dpi_y);
    return {floor_half(sheet.paper.w - dw) - sheet.offset.x,
            floor_half(sheet.paper.h - dh) - sheet.offset.y, dw, dh};
}

static_assert(place_actual_size(2480, 3507, {{4960, 7015}, {99, 99}, 600, 600}) ==
              DeviceRect{-99, -99, 4960, 7014});

}  // namespace plenvor::printing

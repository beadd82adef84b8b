#pragma once
// Where a page image lands on a printer's printable area. Qt-free: shared by every back end.
#include "core/geometry.h"

namespace plenvor::printing {

using plenvor::Size;

// A rectangle in device pixels of the printable area.
struct Placement {
    int dx = 0;
    int dy = 0;
    int dw = 0;
    int dh = 0;
    friend constexpr bool operator==(Placement, Placement) = default;
};

// Scales an iw x ih image by one factor s = min(pw / iw, ph / ih) (in double precision, so it
// may enlarge) to the largest size that fits pw x ph, and centres it. The scaled sides are cut
// toward zero, not rounded: 2480 on 624 gives 623 because 2480 * (624 / 2480.0) is 623.99...
// The halves of the leftover drop their remainder, so an odd pixel goes right or below.
// 2480 x 3507 on 4760 x 6814 gives 4760 x 6731 at (0, 41).
constexpr Placement place_image(int iw, int ih, int pw, int ph) {
    const Fit fit = fit_rect({iw, ih}, {pw, ph}, true);
    return {fit.offset.x, fit.offset.y, fit.size.w, fit.size.h};
}

}  // namespace plenvor::printing

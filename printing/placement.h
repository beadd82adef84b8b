#pragma once
// Where a page image lands on a printer's printable area. Qt-free: shared by every back end.

namespace plenvor::printing {

struct Size {
    int w = 0;
    int h = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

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
    const double sx = static_cast<double>(pw) / iw;
    const double sy = static_cast<double>(ph) / ih;
    const double s = sx < sy ? sx : sy;
    const int dw = static_cast<int>(iw * s);
    const int dh = static_cast<int>(ih * s);
    return {(pw - dw) / 2, (ph - dh) / 2, dw, dh};
}

}  // namespace plenvor::printing

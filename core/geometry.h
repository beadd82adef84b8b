#pragma once
// Page constants, millimetre conversion and the slot geometry of the invoice and ticket pages.
//
// Every page is an A4 raster at 300 dpi. Pixel values computed from doubles are truncated
// toward zero and whole pixels are halved by dropping the remainder: nothing is rounded.

namespace plenvor {

inline constexpr double A4W_MM = 210.0;
inline constexpr double A4H_MM = 297.0;
inline constexpr int DPI = 300;
inline constexpr double MM_PER_INCH = 25.4;
inline constexpr double POINTS_PER_INCH = 72.0;  // PDF's unit of length, the point
// Print jobs measure the sheet in pixels of the page images' own resolution.
inline constexpr int PRINT_DPI = DPI;

// Millimetres to whole page pixels at DPI: mm / 25.4 * DPI, truncated toward zero.
// 1 -> 11, 2 -> 23, 89.5 -> 1057, 57.9 -> 683.
constexpr int mm2px(double mm) { return static_cast<int>(mm / MM_PER_INCH * DPI); }

// A length in pixels at `dpi` per inch as PDF points: px × 72 / dpi, not rounded.
// 2480 page pixels -> 595.2 pt.
constexpr double px_to_pt(double px, int dpi = DPI) { return px * POINTS_PER_INCH / dpi; }

inline constexpr int A4W = static_cast<int>(A4W_MM / MM_PER_INCH * DPI);  // 2480
inline constexpr int A4H = static_cast<int>(A4H_MM / MM_PER_INCH * DPI);  // 3507, not 3508
// The 5 mm margin, written as inches the way the page layouts have always computed it.
inline constexpr int MARGIN_PX = static_cast<int>(0.1968503937007874 * DPI);  // 59

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Size {
    int w = 0;
    int h = 0;
    friend constexpr bool operator==(Size, Size) = default;
};

// Halves a whole number of pixels, dropping the remainder towards minus infinity: -7 gives -4,
// so a thing wider than its room starts left of it by the whole overhang.
constexpr int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// `src` scaled by one factor to fit `box` and centred in it.
struct Fit {
    double scale = 1;  // box pixels per source pixel
    Size size;         // the scaled size
    Point offset;      // the scaled image's top-left corner in the box
    friend constexpr bool operator==(const Fit&, const Fit&) = default;
};

// scale = min(box.w / src.w, box.h / src.h) in double precision, held at 1 unless `enlarge`;
// each scaled side truncated toward zero but at least 1 (a sliver stays visible); the
// leftover halved with floor_half, so an odd pixel goes right or below.
// 2480 x 3507 into 552 x 700 with enlarging: 495 x 700 at (28, 0).
constexpr Fit fit_rect(Size src, Size box, bool enlarge) {
    const double sx = double(box.w) / src.w, sy = double(box.h) / src.h;
    double scale = sx < sy ? sx : sy;
    if (!enlarge && scale > 1) scale = 1;
    const int w = static_cast<int>(src.w * scale), h = static_cast<int>(src.h * scale);
    const Size size{w < 1 ? 1 : w, h < 1 ? 1 : h};
    return {scale, size, {floor_half(box.w - size.w), floor_half(box.h - size.h)}};
}

// Canvases count as at least this many pixels each way: one that has not been laid out yet
// reports a tiny size that would make every drawing collapse.
inline constexpr int kMinCanvasSide = 100;
constexpr Size usable_canvas(Size reported) {
    return {reported.w < kMinCanvasSide ? kMinCanvasSide : reported.w,
            reported.h < kMinCanvasSide ? kMinCanvasSide : reported.h};
}

// The half slots and the 2 x 2 grid of the invoice and ticket pages, in page pixels.
namespace slot {
inline constexpr int mx = MARGIN_PX;               // left margin, 59
inline constexpr int my = MARGIN_PX;               // top margin, 59
inline constexpr int uw = A4W - 2 * mx;            // usable width, 2362
inline constexpr int half_h = (A4H - 2 * my) / 2;  // half-slot height, 1694
inline constexpr int gap = mm2px(2);               // between the half slots, 23
inline constexpr int hw = uw / 2;                  // grid column width, 1181
inline constexpr int g2 = mm2px(1);                // between grid cells, 11

inline constexpr Size half_box{uw, half_h - gap};                       // 2362 x 1671
inline constexpr Point half_top{A4W / 2, my + half_h / 2};              // (1240, 906)
inline constexpr Point half_bottom{A4W / 2, my + half_h + half_h / 2};  // (1240, 2600)

inline constexpr Size grid_box{hw - g2, half_h - g2};  // 1170 x 1683
// Grid-cell centres in the order top-left, top-right, bottom-left, bottom-right.
inline constexpr Point grid_cells[4] = {
    {mx + hw / 2, my + half_h / 2},
    {mx + hw + hw / 2, my + half_h / 2},
    {mx + hw / 2, my + half_h + half_h / 2},
    {mx + hw + hw / 2, my + half_h + half_h / 2},
};
}  // namespace slot

static_assert(A4W == 2480 && A4H == 3507 && MARGIN_PX == 59);
static_assert(slot::half_box == Size{2362, 1671} && slot::grid_box == Size{1170, 1683});
static_assert(slot::half_top == Point{1240, 906} && slot::half_bottom == Point{1240, 2600});
static_assert(slot::grid_cells[1] == Point{1830, 906} && slot::grid_cells[2] == Point{649, 2600});
static_assert(fit_rect({2480, 3507}, {552, 700}, true) == Fit{700.0 / 3507, {495, 700}, {28, 0}});
static_assert(floor_half(-1115) == -558 && floor_half(7) == 3);
static_assert(px_to_pt(2480) == 2480 * 72.0 / 300 && px_to_pt(600, 600) == 72.0);

}  // namespace plenvor

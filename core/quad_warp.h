#pragma once
// Bilinear warp of a quadrilateral of a source image onto a whole rectangle.
// Failures: a null source gives a black out_w x out_h image (every position lies outside it);
// a result that cannot be allocated throws OutOfMemory (core/errors.h) naming the task and size.
#include <QImage>
#include <QPointF>

namespace plenvor {

// The corners of the source area, in source pixels, in the order the warp takes them:
// upper-left, lower-left, lower-right, upper-right. Each lands on the same corner of the
// output. (Editors hold corners in other orders; convert through one named function.)
struct WarpQuad {
    QPointF tl, bl, br, tr;
    friend bool operator==(const WarpQuad&, const WarpQuad&) = default;
};

// A new RGB888 image of out_w x out_h (both >= 1). Output pixel (x, y) takes, with
// u = (x + 0.5) / out_w and v = (y + 0.5) / out_h, the source pixel at the floor of
//   (1-u)(1-v) tl + u(1-v) tr + (1-u) v bl + u v br.
// The mapping is bilinear, not projective, and there is no filtering. Positions outside the
// source (below 0, or at its width or height and beyond) give black. `src` is not changed.
QImage warp_quad(const QImage& src, const WarpQuad& quad, int out_w, int out_h);

// The same warp of `src` turned clockwise by `degrees` as rotate_cw_expand turns it (white
// corners included), with the quad in pixels of the turned image: exactly
// warp_quad(rotate_cw_expand(src, degrees), quad, out_w, out_h), but only the pixels the crop
// uses are looked up, so a 12-megapixel photo is never turned whole.
QImage warp_quad_turned(const QImage& src, int degrees, const WarpQuad& quad, int out_w, int out_h);

}  // namespace plenvor

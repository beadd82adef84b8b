#pragma once
// Rotation by arbitrary angles with nearest-pixel sampling. Both functions sample the source
// at the centre of every output pixel (x + 0.5, y + 0.5) mapped back through the inverse turn,
// and take the pixel whose column and row are the floor of that position: no filtering, so
// turned edges are stepped. Inputs are never changed.
// Failures: a null image gives a null image; a result that cannot be allocated throws
// OutOfMemory (core/errors.h) naming the task and the size.
#include <QImage>

namespace plenvor {

// Turns an RGB image clockwise by `degrees` (any whole number; taken modulo 360) about its
// centre, enlarging the canvas to hold the whole turned image; the uncovered corners are white.
// The new size is ceil(max) - floor(min) of the turned corner positions on each axis, the
// turned image centred in it. 0 returns `img` itself (shared, no copy); 90, 180 and 270 are
// exact quarter turns. Returns RGB888.
QImage rotate_cw_expand(const QImage& img, int degrees);

// The size rotate_cw_expand gives an image of `size`, without turning anything.
QSize rotated_cw_size(QSize size, int degrees);

// Which source pixel each pixel of rotate_cw_expand's result shows, without making it: lets a
// caller that needs only some pixels of the turned image (a crop) skip turning the whole photo.
// Gives exactly the pixels rotate_cw_expand would.
class CwTurnMap {
  public:
    CwTurnMap(QSize source, int degrees);
    QSize turned_size() const { return turned_; }
    // The source pixel that turned pixel (x, y), inside turned_size(), shows; false for the
    // white area outside the turned source.
    bool source_pixel(int x, int y, int* sx, int* sy) const;

  private:
    int w_, h_, deg_;
    QSize turned_;
    double a_ = 1, b_ = 0, c_ = 0, d_ = 0, e_ = 1, f_ = 0;  // turned centre -> source position
};

// Turns `img` (any format; the result is ARGB32, not premultiplied) counter-clockwise by
// `degrees` about the point (cx, cy) in pixel coordinates, keeping its size: what is turned
// beyond the edges is lost and uncovered areas are fully transparent.
QImage rotate_ccw_about(const QImage& img, double degrees, double cx, double cy);

// The same turn for a one-byte-per-pixel mask (Format_Alpha8 or Grayscale8): uncovered
// areas become 0. Used for overlays that are a single colour with varying alpha.
QImage rotate_mask_ccw_about(const QImage& mask, double degrees, double cx, double cy);

}  // namespace plenvor

#pragma once
// Image primitives over QImage. Every RGB image of the program is QImage::Format_RGB888;
// functions that take an RGB image convert any other format first. Inputs are never changed:
// results are new images that belong to the caller (QImage shares pixels until written, so
// returning an image never copies its pixels).
#include <QImage>
#include <functional>
#include <vector>

#include "core/rgb888.h"  // to_rgb888 belongs with these primitives

namespace plenvor {

// An ordered list of A4 page images, in page order.
using PageList = std::vector<QImage>;

// Builds a fresh PageList from a tab's state at the moment of the call, keeping nothing
// between calls; throws UserInputError when the user has not given enough to compose.
using PageGenerator = std::function<PageList()>;

// Releases the pixels `img` holds (other holders of the same pixels keep theirs); `img` is null
// afterwards. Never fails.
void close_img(QImage& img);

// Releases every page of `cache` in order and leaves the same list empty.
void clear_pages_cache(PageList& cache);

// A new A4 page image, A4W x A4H, every pixel white.
QImage a4_blank();

// Fills an existing page with white; lets a caller reuse one page buffer for many pages.
void fill_white(QImage& page);

// Copies `img` into `canvas` with its top-left pixel at (cx - w/2, cy - h/2), halves dropping
// the remainder. Pixels replace those of the canvas (no blending); whatever falls outside the
// canvas is cut off. Both images RGB888.
void paste_center(QImage& canvas, const QImage& img, int cx, int cy);

// Copies `img` into `canvas` with its top-left pixel at (x, y), clipped to the canvas.
void paste_at(QImage& canvas, const QImage& img, int x, int y);

// Shrinks `img` to fit mw x mh with its aspect ratio, never enlarging it.
// r = min(mw / w, mh / h) in double precision. When r >= 1 the result is an exact copy of
// `img` (same pixels, never `img` itself, so the caller may change it freely). Otherwise it
// is `img` resized with a Lanczos-3 filter to (w * r) x (h * r), each truncated toward zero,
// and a side that would truncate to 0 becomes 1.
QImage img_fit(const QImage& img, int mw, int mh);

// img_fit for `img` decoded reduced from an image of `full` size: the result has the size and
// aspect img_fit gives the full image, resized from `img` with the same filter. When `img` has
// the full size this is img_fit itself.
QImage img_fit_reduced(const QImage& img, QSize full, int mw, int mh);

// Exact quarter turns, no resampling: width and height swap.
QImage turn_left(const QImage& img);   // 90 degrees counter-clockwise
QImage turn_right(const QImage& img);  // 90 degrees clockwise

// Grey with the ITU-R BT.601 luma weights (0.299 R + 0.587 G + 0.114 B), as three equal
// RGB channels.
QImage to_grey_rgb(const QImage& img);

}  // namespace plenvor

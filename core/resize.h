#pragma once
#include <QImage>

// Failures: resize_lanczos of a null image gives a white w x h image, reduce_box a null one;
// a result that cannot be allocated throws OutOfMemory (core/errors.h) naming the task and size.
namespace plenvor {

// Resizes an RGB888 image to exactly w x h pixels (w, h >= 1) with a Lanczos-3 filter whose
// support widens with the reduction factor, so that shrinking is antialiased. The two axes
// are scaled independently (the aspect ratio is the caller's business). Large images are
// processed in two bands on two threads. Returns a new RGB888 image; `img` is not changed.
QImage resize_lanczos(const QImage& img, int w, int h);

// Shrinks an RGB image by the whole factor `k` >= 1: each output pixel is the mean (rounded to
// nearest) of a k x k block; the blocks at the right and bottom edges average the pixels they
// have. The result is ceil(w / k) x ceil(h / k) RGB888; k = 1 returns `img` itself. A cheap
// first step before an exact resize when only a small view of a big photo is needed.
QImage reduce_box(const QImage& img, int k);

namespace detail {
// resize_lanczos with the portable sums, whatever the processor has: what the AVX2 sums are
// checked against. The two agree up to the rounding of fused multiply-adds (the AVX2 build
// fuses, the portable one cannot). resize_uses_avx2() says whether resize_lanczos takes them.
QImage resize_lanczos_portable(const QImage& img, int w, int h);
bool resize_uses_avx2();
}  // namespace detail

}  // namespace plenvor

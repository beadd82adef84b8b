#pragma once
#include <QImage>

namespace plenvor {

// Resizes an RGB888 image to exactly w x h pixels (w, h >= 1) with a Lanczos-3 filter whose
// support widens with the reduction factor, so that shrinking is antialiased. The two axes
// are scaled independently (the aspect ratio is the caller's business). Large images are
// processed in two bands on two threads. Returns a new RGB888 image; `img` is not changed.
QImage resize_lanczos(const QImage& img, int w, int h);

}  // namespace plenvor

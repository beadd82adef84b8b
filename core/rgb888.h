#pragma once
// The program's one RGB pixel format, apart from the image primitives so that the kernels
// (resize, image_ops) can each take any image without needing one another.
#include <QImage>

namespace plenvor {

// The image as 8-bit RGB. Alpha is dropped without compositing: transparent pixels keep the
// colour stored in them. Returns `img` itself (shared, no copy) when it is RGB888 already.
// Throws OutOfMemory when the converted image cannot be allocated.
QImage to_rgb888(const QImage& img);

}  // namespace plenvor

#pragma once
// Undoing the row filters of 8-bit RGB and RGBA PNG images.
#include <QImage>

namespace plenvor {

// Unfilters `height` rows of `width` pixels from `raw`, the inflated image data (each row a
// filter byte and then the row) followed by 4 spare bytes, into `out`, an RGB888 image of that
// size. `bpp` is 3 for RGB or 4 for RGBA, whose alpha is dropped. Throws ImportError for an
// unknown row filter.
void unfilter_png_rows(const uchar* raw, int width, int height, int bpp, QImage& out);

}  // namespace plenvor

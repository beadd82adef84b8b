#pragma once
// Undoing the row filters of 8-bit RGB and RGBA PNG images.
#include <QImage>

namespace plenvor {

// Unfilters `height` rows of `width` pixels from `raw`, the inflated image data (each row a
// filter byte and then the row) followed by 4 spare bytes, into `out`, an RGB888 image of that
// size. `bpp` is 3 for RGB or 4 for RGBA, whose alpha is dropped. `raw` is either apart from
// `out` or inside its memory, png_in_place_offset() bytes after its first row. Throws
// ImportError for an unknown row filter.
void unfilter_png_rows(const uchar* raw, int width, int height, int bpp, QImage& out);

// Where in an image's own memory the inflated data can be placed to be unfiltered in place: rows
// are written in order, each at or before where its filtered bytes were, and several rows at
// once run a few pixels apart, so the data starts far enough in that no row is written over
// bytes not yet read. `stride` is the image's bytes per row.
size_t png_in_place_offset(int width, int height, int bpp, qsizetype stride);

}  // namespace plenvor

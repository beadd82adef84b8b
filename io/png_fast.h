#pragma once
// A fast decoder for the PNG layout that scanners write: 8-bit RGB or RGBA, not interlaced.
// Inflating the whole image at once with libdeflate and unfiltering rows straight into the
// result is about twice as fast as libpng's row-by-row zlib path, and scans are big. Every
// other layout is left to libpng.
#include <QIODevice>
#include <QImage>
#include <optional>

namespace plenvor {

// Decodes the PNG file open in `file` (read whole from its start) into RGB888 (alpha dropped
// without compositing, gamma and colour profiles not applied). Returns nothing when the layout is
// not one it handles, before any pixel work. Throws ImportError for a damaged file: a bad chunk
// length or CRC, image data cut short, a zlib stream that does not give exactly the image, or an
// unknown row filter. The caller has checked the size in the header against the pixel limit.
std::optional<QImage> decode_png_fast(QIODevice& file);

}  // namespace plenvor

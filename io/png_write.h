#pragma once
// Page images as PNG files, with the reason of a failed write carried into the error.
#include <QImage>
#include <QString>

namespace plenvor {

// Writes `img` (any format; written as 8-bit RGB) to `path` as a PNG file, replacing it,
// deflated at `level` (1 fast to 9 small). Throws WriteError (io/write_error.h) whose what() is
// the reason alone, the system's when a write failed ("磁盘空间不足（No space left on
// device）"). A failed write leaves a partial file for the caller to remove.
void write_png_file(const QImage& img, const QString& path, int level);

}  // namespace plenvor

#pragma once
// Page images as PNG files, with the reason of a failed write carried into the error.
#include <QIODevice>
#include <QImage>
#include <QString>

#include "io/output_file.h"

namespace plenvor {

// Writes `img` (any format; written as 8-bit RGB) to `out` as PNG, deflated at `level` (1 fast
// to 9 small), and flushes it. Throws WriteError (io/write_error.h) whose what() is the reason
// alone, the system's when a write failed ("磁盘空间不足（No space left on device）").
void write_png(const QImage& img, QIODevice& out, int level);

// write_png into `out` and OutputFile::close(): the file is ready for its commit(), and a
// failure leaves nothing behind once `out` is dropped. Throws WriteError as write_png.
void write_png_file(const QImage& img, OutputFile& out, int level);

}  // namespace plenvor

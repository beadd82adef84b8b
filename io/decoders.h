#pragma once
// The decoders behind decode_image_file, one file each, and the checks they share. Internal to
// io/: callers use source_import.h.
#include <QIODevice>
#include <QImage>
#include <QString>

#include "io/source_import.h"

namespace plenvor {

// Throws ImportError with `reason`.
[[noreturn]] void refuse(const QString& reason);

// What every route checks before it reads a byte: refuses a missing file, a folder, what is not
// a regular file (a FIFO or a device such as /dev/zero, which would be waited on or read without
// end) and an empty file ("文件是空的", whatever the format), each in our words.
void check_source_file(const QString& path);

// The size check every route makes from the header before decoding a pixel: refuses a size of
// 0 or less and more than MAX_IMAGE_PIXELS pixels, naming the size.
void check_pixel_count(qint64 w, qint64 h);

// Refuses a file of `bytes` that claims w x h pixels when even the most compact valid encoding
// of its format could not hold that many: `pixels_per_byte` is that format's ceiling. Checked
// before the image is allocated, so that a few hundred bytes cannot cost a gigabyte.
void check_data_can_hold(qint64 w, qint64 h, qint64 bytes, qint64 pixels_per_byte,
                         const char* format);

// MAX_IMAGE_PIXELS as it appears in messages: "178,956,970".
QString pixel_limit_text();

// A new RGB888 image of w x h pixels for a decoder to fill; the second in at least `bytes` of
// memory, for data staged inside it. Throws OutOfMemory.
QImage new_decode_target(int w, int h);
QImage new_decode_target(int w, int h, size_t bytes);

// The image route of decode_image_file over an open, seekable device: the decoder is chosen
// by the first bytes. `needed`, when given, lets a JPEG be decoded reduced, as
// open_source_image(path, needed) describes. Throws ImportError.
QImage decode_image_device(QIODevice& file, const NeededSize* needed = nullptr);

// Each decodes the seekable device `file` from its start into RGB888, or throws ImportError.
// jpeg_codec.cpp: libjpeg-turbo, reduced in the DCT when `needed` allows it.
QImage decode_jpeg(QIODevice& file, const NeededSize* needed = nullptr);
QImage decode_png(QIODevice& file);      // png_decode.cpp: the fast path, else libpng
QImage decode_with_qt(QIODevice& file);  // qt_decode.cpp: Qt's image plugins (BMP, GIF, TIFF, ...)
// png_decode.cpp: every PNG layout through libpng, without the fast path.
QImage decode_png_with_libpng(QIODevice& file);

}  // namespace plenvor

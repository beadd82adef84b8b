#include "io/png_write.h"

#include <png.h>

#include <QFileDevice>
#include <cerrno>
#include <cstdio>

#include "core/image_ops.h"
#include "io/png_errors.h"
#include "io/system_reason.h"
#include "io/write_error.h"

namespace plenvor {

namespace {

// libpng's errors go to the one sink (io/png_errors.h). Its own text ("Write Error") says less
// than the errno of the failed write, which is kept in the writer and preferred.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* file = nullptr;
    int error = 0;
    PngErrorText text;
};

void write_bytes(png_structp png, png_bytep data, size_t length) {
    auto* w = static_cast<PngWriter*>(png_get_io_ptr(png));
    errno = 0;
    if (w->file->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
        w->error = errno;
        png_error(png, "Write Error");
    }
}

void flush_bytes(png_structp) {}  // the device is flushed once, at the end

bool write_rows(PngWriter& w, const QImage& img, int level) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &w, write_bytes, flush_bytes);
    png_set_compression_level(w.png, level);
    png_set_IHDR(w.png, w.info, png_uint_32(img.width()), png_uint_32(img.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < img.height(); ++y)
        png_write_row(w.png, const_cast<png_bytep>(img.constScanLine(y)));
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

void write_png(const QImage& image, QIODevice& file, int level) {
    const QImage img = to_rgb888(image);
    PngWriter w;
    w.file = &file;
    w.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.text, png_error_sink, png_warning_sink);
    if (w.png) w.info = png_create_info_struct(w.png);
    if (!w.info) {
        png_destroy_write_struct(&w.png, nullptr);
        throw std::bad_alloc();
    }
    const bool ok = write_rows(w, img, level);
    png_destroy_write_struct(&w.png, &w.info);
    errno = 0;
    auto* device = qobject_cast<QFileDevice*>(&file);
    if (ok && (!device || device->flush())) return;
    const int err = w.error ? w.error : errno;
    throw WriteError((err ? system_reason(err)
                          : QString::fromUtf8(w.text.message[0] ? w.text.message : "Write Error"))
                         .toStdString());
}

void write_png_file(const QImage& img, OutputFile& out, int level) {
    write_png(img, out.device(), level);
    out.close();
}

}  // namespace plenvor

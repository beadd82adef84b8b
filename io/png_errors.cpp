/*
 * Saves libpng's error text for the caller and discards warnings.
 */
#include "io/png_errors.h"

#include <cstdio>

namespace plenvor {

void png_error_sink(png_structp png, png_const_charp msg) {
    auto* text = static_cast<PngErrorText*>(png_get_error_ptr(png));
    // Text beyond 255 bytes is cut, still null-terminated.
    std::snprintf(text->message, sizeof text->message, "%s", msg);
    png_longjmp(png, 1);
}

void png_warning_sink(png_structp, png_const_charp) {}

}  // namespace plenvor

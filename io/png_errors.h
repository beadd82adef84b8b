#pragma once
// The one error sink for libpng, reading and writing alike. libpng reports an error by calling
// the sink, which must not return: it keeps the text and longjmps to png_jmpbuf, so a function
// that calls libpng holds only trivially destructible locals. Warnings (a damaged ancillary
// chunk, a dubious colour profile) leave the pixels intact and are ignored.
#include <png.h>

namespace plenvor {

// Where the sink keeps libpng's text; pass its address as the error pointer of
// png_create_read_struct or png_create_write_struct, with png_error_sink and png_warning_sink.
struct PngErrorText {
    char message[256] = {};
};

[[noreturn]] void png_error_sink(png_structp png, png_const_charp msg);
void png_warning_sink(png_structp png, png_const_charp msg);

}  // namespace plenvor

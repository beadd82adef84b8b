#pragma once
// JPEG through libjpeg-turbo, shared by the importer, the PDF writer and the print jobs.
//
// libjpeg reports errors by calling error_exit, which must not return: JpegError longjmps back
// to the function that called into the library, which therefore holds only trivially
// destructible locals between setjmp and the last libjpeg call.
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <vector>

#include <jpeglib.h>

namespace plenvor {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Installs `err` as the error manager of `cinfo`'s next create call: errors jump to err.jump
// with the message in err.message. With `warnings_fail`, warnings (a truncated file, corrupt
// entropy data) fail too, where libjpeg would fill the missing part with grey and carry on.
jpeg_error_mgr* jpeg_error_handler(JpegError& err, bool warnings_fail);

// Compresses `height` rows of RGB888 pixels, row y at rows[y], as a baseline JPEG without
// chroma subsampling (small red print keeps its edges) at `quality`, tagged 300 dpi. Throws
// std::runtime_error with libjpeg's message.
std::vector<unsigned char> jpeg_encode_rgb(const unsigned char* const* rows, int width, int height,
                                           int quality);

// Decodes a JPEG made by jpeg_encode_rgb into packed RGB rows of `row_bytes`. False on failure.
bool jpeg_decode_rgb(const std::vector<unsigned char>& data, unsigned char* out, size_t row_bytes);

}  // namespace plenvor

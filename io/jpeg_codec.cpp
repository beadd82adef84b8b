#include "io/jpeg_codec.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/geometry.h"

namespace plenvor {

namespace {

void jpeg_fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void jpeg_warning_fails(j_common_ptr cinfo, int level) {
    if (level < 0) jpeg_fail(cinfo);  // level -1 is a warning; trace levels are ignored
}

// Holds only trivially destructible locals: libjpeg longjmps out on failure.
bool compress_rows(const unsigned char* const* rows, int width, int height, int quality,
                   unsigned char** out, unsigned long* out_size, JpegError* err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_error_handler(*err, false);
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.density_unit = 1;  // dots per inch
    cinfo.X_density = cinfo.Y_density = DPI;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rows[cinfo.next_scanline]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

jpeg_error_mgr* jpeg_error_handler(JpegError& err, bool warnings_fail) {
    jpeg_error_mgr* mgr = jpeg_std_error(&err.mgr);
    mgr->error_exit = jpeg_fail;
    if (warnings_fail) mgr->emit_message = jpeg_warning_fails;
    err.message[0] = '\0';
    return mgr;
}

std::vector<unsigned char> jpeg_encode_rgb(const unsigned char* const* rows, int width, int height,
                                           int quality) {
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    JpegError err;
    const bool ok = compress_rows(rows, width, height, quality, &buf, &size, &err);
    std::vector<unsigned char> data;
    if (ok) data.assign(buf, buf + size);
    std::free(buf);
    if (!ok) throw std::runtime_error(err.message);
    return data;
}

bool jpeg_decode_rgb(const std::vector<unsigned char>& data, unsigned char* out, size_t row_bytes) {
    JpegError err;
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_error_handler(err, false);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + row_bytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace plenvor

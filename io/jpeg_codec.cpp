#include "io/jpeg_codec.h"

#include <jerror.h>

#include <QIODevice>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "io/decoders.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

void jpeg_fail(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg's text behind our words for what is wrong with the file.
QString jpeg_reason(const JpegError& err) {
    switch (err.mgr.msg_code) {
        case JERR_NO_SOI:
            return QStringLiteral("不是有效的 JPEG 文件：文件开头没有 JPEG 标记");
        case JWRN_JPEG_EOF:
        case JERR_INPUT_EOF:
        case JERR_INPUT_EMPTY:
            return QStringLiteral("JPEG 文件不完整：数据提前结束");
        default:
            return QStringLiteral("JPEG 文件已损坏（%1）").arg(QString::fromLatin1(err.message));
    }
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

// --- Decoding files for import --------------------------------------------------------------
//
// Warnings (a truncated file, corrupt entropy data) are promoted to errors: libjpeg would
// otherwise fill the missing part with grey and carry on.

constexpr qint64 kJpegPixelsPerByte = 64 * 8 * 8;  // a bit per 64-pixel block, eight times over

// Feeds libjpeg from an open file in 64 KiB reads, so the file is never held whole.
struct JpegSource {
    jpeg_source_mgr mgr;
    QIODevice* file;
    JOCTET buffer[64 * 1024];
};

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void jpeg_src_init(j_decompress_ptr) {}
void jpeg_src_term(j_decompress_ptr) {}

boolean jpeg_src_fill(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    const qint64 n = src->file->read(reinterpret_cast<char*>(src->buffer), sizeof src->buffer);
    if (n <= 0) {
        // The stock sources insert a fake EOI here and warn; the warning becomes our error.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->mgr.next_input_byte = kFakeEoi;
        src->mgr.bytes_in_buffer = 2;
        return TRUE;
    }
    src->mgr.next_input_byte = src->buffer;
    src->mgr.bytes_in_buffer = size_t(n);
    return TRUE;
}

void jpeg_src_skip(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
    while (count > long(src->mgr.bytes_in_buffer)) {
        count -= long(src->mgr.bytes_in_buffer);
        jpeg_src_fill(cinfo);
    }
    if (count > 0) {
        src->mgr.next_input_byte += count;
        src->mgr.bytes_in_buffer -= size_t(count);
    }
}

struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegSource src;
};

// Reads the header and chooses the output colour space. False on failure, err.message set.
bool jpeg_open(JpegDecoder& d, QIODevice* file) {
    d.cinfo.err = jpeg_error_handler(d.err, true);
    if (setjmp(d.err.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.src.file = file;
    d.src.mgr.init_source = jpeg_src_init;
    d.src.mgr.fill_input_buffer = jpeg_src_fill;
    d.src.mgr.skip_input_data = jpeg_src_skip;
    d.src.mgr.resync_to_restart = jpeg_resync_to_restart;
    d.src.mgr.term_source = jpeg_src_term;
    d.src.mgr.bytes_in_buffer = 0;
    d.src.mgr.next_input_byte = nullptr;
    d.cinfo.src = &d.src.mgr;
    jpeg_read_header(&d.cinfo, TRUE);
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    return true;
}

// Chooses the smallest of libjpeg's scales 1/8, 1/4 and 1/2 whose output is at least 1.7 times
// `needed` each way, so that the Lanczos resize after it still has every detail the result
// can show (within 45 dB of resizing the full image). Only these: libjpeg-turbo runs them, like
// the full scale, with SIMD, while its other scales (3/8, 5/8, ...) are plain C and slower than
// decoding everything. Leaves the full scale when none qualifies. False on failure,
// err.message set.
bool jpeg_choose_scale(JpegDecoder& d, int needed_w, int needed_h) {
    if (setjmp(d.err.jump)) return false;
    for (unsigned m : {1u, 2u, 4u}) {
        // Only scales that divide both sides exactly: otherwise the last pixels stand for a
        // part pixel beyond the edge, and the image would be resized about the wrong centre.
        if (d.cinfo.image_width * m % 8 != 0 || d.cinfo.image_height * m % 8 != 0) continue;
        d.cinfo.scale_num = m;
        d.cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&d.cinfo);
        if (qint64(d.cinfo.output_width) * 10 >= qint64(needed_w) * 17 &&
            qint64(d.cinfo.output_height) * 10 >= qint64(needed_h) * 17)
            return true;
    }
    d.cinfo.scale_num = d.cinfo.scale_denom = 1;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// CMYK as Photoshop stores it in JPEG (with an Adobe marker) is inverted: 255 means no ink.
// A plain conversion without a colour profile is what a viewer without colour management shows.
void cmyk_row_to_rgb(const JSAMPLE* in, uchar* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[0] = uchar((c * k + 127) / 255);
        out[1] = uchar((m * k + 127) / 255);
        out[2] = uchar((y * k + 127) / 255);
    }
}

// Decodes into `bits` (rows `stride` apart). `row` is scratch space for one CMYK row.
bool jpeg_decode(JpegDecoder& d, uchar* bits, qsizetype stride, JSAMPLE* row) {
    if (setjmp(d.err.jump)) return false;
    jpeg_start_decompress(&d.cinfo);
    const bool cmyk = d.cinfo.out_color_space == JCS_CMYK;
    const bool inverted = d.cinfo.saw_Adobe_marker;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        uchar* dst = bits + stride * d.cinfo.output_scanline;
        JSAMPROW target = cmyk ? row : dst;
        jpeg_read_scanlines(&d.cinfo, &target, 1);
        if (cmyk) cmyk_row_to_rgb(row, dst, d.cinfo.output_width, inverted);
    }
    jpeg_finish_decompress(&d.cinfo);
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

QImage decode_jpeg(QIODevice& file, const NeededSize* needed) {
    auto d = std::make_unique<JpegDecoder>();
    QImage img;
    std::vector<JSAMPLE> cmyk_row;
    bool ok = jpeg_open(*d, &file);
    QSize reduced_to;
    if (ok) {
        try {
            check_pixel_count(d->cinfo.image_width, d->cinfo.image_height);
            // Every 8 x 8 block of the first component costs at least one bit. A progressive
            // file may leave whole components out, which libjpeg accepts: 211 bytes made a
            // 159-megapixel image in seconds. Eight times that ceiling leaves room for any
            // real file.
            check_data_can_hold(d->cinfo.image_width, d->cinfo.image_height, file.size(),
                                kJpegPixelsPerByte, "JPEG");
            if (needed && *needed)
                reduced_to =
                    (*needed)(QSize(int(d->cinfo.image_width), int(d->cinfo.image_height)));
        } catch (...) {
            jpeg_destroy_decompress(&d->cinfo);
            throw;
        }
        if (reduced_to.width() > 0 && reduced_to.height() > 0)
            ok = jpeg_choose_scale(*d, reduced_to.width(), reduced_to.height());
    }
    if (ok) {
        // Without a chosen scale libjpeg's output size is the image's own.
        const bool scaled = reduced_to.width() > 0 && reduced_to.height() > 0;
        const JDIMENSION w = scaled ? d->cinfo.output_width : d->cinfo.image_width;
        const JDIMENSION h = scaled ? d->cinfo.output_height : d->cinfo.image_height;
        try {
            img = new_decode_target(int(w), int(h));
            if (d->cinfo.out_color_space == JCS_CMYK) cmyk_row.resize(4 * w);
        } catch (...) {
            jpeg_destroy_decompress(&d->cinfo);
            throw;
        }
        ok = jpeg_decode(*d, img.bits(), img.bytesPerLine(), cmyk_row.data());
    }
    jpeg_destroy_decompress(&d->cinfo);
    if (!ok) refuse(jpeg_reason(d->err));
    return img;
}

}  // namespace plenvor

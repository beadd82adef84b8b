/*
 * Rebuilds a page by painting it white and then decoding each piece into its box in the page's own
 * memory. Flate pieces are inflated one row at a time, JPEG pieces go to the codec with the page's
 * stride, and one bad piece fails the whole page.
 */
#include "io/page_decoding.h"

#include <zlib.h>

#include <stdexcept>

#include "core/image_alloc.h"
#include "core/image_ops.h"
#include "io/jpeg_codec.h"

namespace plenvor {

namespace {

// Inflates the piece's rows straight into the page, row by row.
bool inflate_into(const EncodedPiece& piece, QImage& page) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(piece.data.data());
    z.avail_in = uInt(piece.data.size());
    const uInt row_bytes = uInt(piece.box.width()) * 3;
    int status = Z_OK;
    int rows = 0;
    for (; rows < piece.box.height() && status == Z_OK; ++rows) {
        // A box 10 pixels wide at x = 4 fills 30 bytes from byte 12, leaving the rest of the row
        // untouched.
        z.next_out = page.scanLine(piece.box.y() + rows) + size_t(piece.box.x()) * 3;
        z.avail_out = row_bytes;
        while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
        // Leaving before ++rows keeps the count below the height, so a truncated stream is
        // reported as a failure.
        if (z.avail_out > 0) break;
    }
    const bool whole = rows == piece.box.height() && z.avail_out == 0 &&
                       (status == Z_OK || status == Z_STREAM_END);
    inflateEnd(&z);
    return whole;
}

}  // namespace

QImage decode_page(const EncodedPage& encoded) {
    QImage page = new_rgb_image(encoded.width, encoded.height, "显示页面");
    fill_white(page);
    const QRect all(0, 0, encoded.width, encoded.height);
    for (const EncodedPiece& piece : encoded.pieces) {
        // Must come before decoding, which writes through pointers computed from the box.
        if (!all.contains(piece.box)) throw std::runtime_error("页面数据损坏");
        const bool ok =
            piece.codec == Codec::Jpeg
                ? jpeg_decode_rgb(piece.data,
                                  page.scanLine(piece.box.y()) + size_t(piece.box.x()) * 3,
                                  size_t(page.bytesPerLine()))
                : inflate_into(piece, page);
        if (!ok) throw std::runtime_error("页面数据损坏");
    }
    return page;
}

}  // namespace plenvor

#include "page_encoding.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <zlib.h>

#include "core/image_ops.h"
#include "io/jpeg_codec.h"
#include "io/write_error.h"

namespace plenvor {

namespace {

// --- Where the content is -------------------------------------------------------------------

constexpr uint64_t kWhiteWord = ~uint64_t(0);

// The first and one past the last byte of `row` that is not 0xFF; {n, n} for a white row.
// Read eight bytes at a time: most of a page is paper.
std::pair<int, int> ink_span(const uchar* row, int n) {
    int lo = 0;
    for (uint64_t word; lo + 8 <= n; lo += 8) {
        std::memcpy(&word, row + lo, 8);
        if (word != kWhiteWord) break;
    }
    while (lo < n && row[lo] == 0xFF) ++lo;
    if (lo == n) return {n, n};
    int hi = n;
    for (uint64_t word; hi - 8 >= lo; hi -= 8) {
        std::memcpy(&word, row + hi - 8, 8);
        if (word != kWhiteWord) break;
    }
    while (row[hi - 1] == 0xFF) --hi;
    return {lo, hi};
}

// --- Codecs ---------------------------------------------------------------------------------
//
// Lossless compression of scanner noise is slow and large (several MB and seconds per page),
// so photographic content goes out as JPEG without chroma subsampling (red seals and coloured
// text keep their edges). Quality 85 keeps typical scans above 42 dB PSNR at about 1.5 times
// the size of a quality-75, subsampled export; noisier content gets a higher quality, chosen
// so that it stays above 40 dB. Content that is mostly flat colour (drawn rather than scanned)
// is smaller as Flate and then stays lossless.
//
// Both decisions come from a sample of the piece: bands of 16 rows spread over it, 1/16 of the
// rows. The bands start on multiples of 16 rows, so their JPEG blocks are exactly those of the
// whole piece and the sample's PSNR is the PSNR of those blocks.

constexpr int kJpegQualities[] = {85, 90, 95};
constexpr double kTargetPsnr = 41.0;  // on the sample; the page target is 40 dB
constexpr int kFlateLevel = 6;

// The rows of a piece: pointers to its first pixel in each page row.
using Rows = std::vector<const uchar*>;

std::vector<unsigned char> jpeg_encode(const Rows& rows, int width, int quality) {
    try {
        return jpeg_encode_rgb(rows.data(), width, int(rows.size()), quality);
    } catch (const std::runtime_error& e) {
        throw WriteError(std::string("JPEG 编码失败：") + e.what());
    }
}

double jpeg_psnr(const std::vector<unsigned char>& data, const Rows& rows, int width) {
    const size_t row_bytes = size_t(width) * 3;
    std::vector<unsigned char> decoded(row_bytes * rows.size());
    if (!jpeg_decode_rgb(data, decoded.data(), row_bytes)) return 0;
    double sum = 0;
    for (size_t y = 0; y < rows.size(); ++y) {
        const unsigned char* a = rows[y];
        const unsigned char* b = decoded.data() + row_bytes * y;
        qint64 row_sum = 0;
        for (size_t i = 0; i < row_bytes; ++i) {
            const int d = int(a[i]) - int(b[i]);
            row_sum += d * d;
        }
        sum += double(row_sum);
    }
    const double mse = sum / double(row_bytes * rows.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<unsigned char> flate_encode(const Rows& rows, int width, int level) {
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK) throw WriteError("Flate 编码失败：内存不足");
    const uLong row_bytes = uLong(width) * 3;
    std::vector<unsigned char> data(deflateBound(&z, row_bytes * rows.size()));
    z.next_out = data.data();
    z.avail_out = uInt(data.size());
    for (size_t y = 0; y < rows.size(); ++y) {
        z.next_in = const_cast<Bytef*>(rows[y]);
        z.avail_in = uInt(row_bytes);
        const int flush = y + 1 == rows.size() ? Z_FINISH : Z_NO_FLUSH;
        if (deflate(&z, flush) == Z_STREAM_ERROR) break;
    }
    data.resize(z.total_out);
    deflateEnd(&z);
    return data;
}

struct Plan {
    Codec codec = Codec::Jpeg;
    int quality = kJpegQualities[0];
};

Plan plan_piece(const Rows& rows, int w) {
    constexpr size_t band = 16, step = 256;
    Rows sample;
    for (size_t y0 = 0; y0 < rows.size(); y0 += step)
        for (size_t y = y0; y < std::min(y0 + band, rows.size()); ++y) sample.push_back(rows[y]);

    // Fine detail gains from a higher quality; strong grain does not (it is lost at any
    // quality short of nearly lossless, at several times the size), so stop climbing when a
    // step gains less than 1 dB.
    Plan plan;
    std::vector<unsigned char> jpeg = jpeg_encode(sample, w, kJpegQualities[0]);
    double psnr = jpeg_psnr(jpeg, sample, w);
    for (size_t i = 1; i < std::size(kJpegQualities) && psnr < kTargetPsnr; ++i) {
        std::vector<unsigned char> better = jpeg_encode(sample, w, kJpegQualities[i]);
        const double gained = jpeg_psnr(better, sample, w);
        if (gained - psnr < 1.0) break;
        plan.quality = kJpegQualities[i];
        jpeg = std::move(better);
        psnr = gained;
    }

    // Scanner and camera noise make neighbouring pixels differ almost everywhere; such
    // content never deflates well, so skip the Flate estimate for it.
    qint64 same = 0;
    for (const uchar* row : sample)
        for (int x = 1; x < w; ++x) same += std::memcmp(row + 3 * x, row + 3 * (x - 1), 3) == 0;
    const qint64 pairs = qint64(sample.size()) * std::max(w - 1, 1);
    if (same * 4 < pairs * 3) return plan;

    // Level 1 on the sample; the real level 6 comes out some 7 % smaller.
    const double flate = double(flate_encode(sample, w, 1).size()) * 0.93;
    if (flate < double(jpeg.size())) plan.codec = Codec::Flate;
    return plan;
}

}  // namespace

std::vector<QRect> content_boxes(const QImage& img) {
    const int row_bytes = img.width() * 3;
    std::vector<QRect> boxes;
    int top = -1, bottom = 0, left = 0, right = 0;  // the open band, in bytes across
    for (int y = 0; y < img.height(); ++y) {
        const auto [lo, hi] = ink_span(img.constScanLine(y), row_bytes);
        if (lo == hi) continue;
        if (top >= 0 && y - bottom >= kMinBlankGap) {
            boxes.emplace_back(QPoint(left / 3, top), QPoint((right - 1) / 3, bottom - 1));
            top = -1;
        }
        if (top < 0) {
            top = y;
            left = lo;
            right = hi;
        }
        left = std::min(left, lo);
        right = std::max(right, hi);
        bottom = y + 1;
    }
    if (top >= 0) boxes.emplace_back(QPoint(left / 3, top), QPoint((right - 1) / 3, bottom - 1));
    return boxes;
}

EncodedPiece encode_piece(const QImage& img, const QRect& box) {
    Rows rows(size_t(box.height()));
    for (int y = 0; y < box.height(); ++y)
        rows[size_t(y)] = img.constScanLine(box.y() + y) + size_t(box.x()) * 3;
    const Plan plan = plan_piece(rows, box.width());
    EncodedPiece piece{box, plan.codec, {}};
    piece.data = plan.codec == Codec::Jpeg ? jpeg_encode(rows, box.width(), plan.quality)
                                           : flate_encode(rows, box.width(), kFlateLevel);
    return piece;
}

EncodedPage encode_page(const QImage& page) {
    const QImage img = to_rgb888(page);
    EncodedPage out{img.width(), img.height(), {}};
    for (const QRect& box : content_boxes(img)) out.pieces.push_back(encode_piece(img, box));
    return out;
}

}  // namespace plenvor

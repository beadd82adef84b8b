#include "io/png_fast.h"

#include <libdeflate.h>

#include <QtEndian>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "io/decoders.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

[[noreturn]] void damaged(const char* what) {
    throw ImportError(std::string("PNG 文件已损坏：") + what);
}

struct Chunk {
    const uchar* data;
    quint32 length;
    quint32 type;
};

constexpr quint32 chunk_type(const char (&t)[5]) {
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 |
           quint32(uchar(t[3]));
}

// Walks the chunks of a PNG file, checking each length against the file and each CRC.
class ChunkReader {
  public:
    ChunkReader(const uchar* file, size_t size) : p_(file + 8), end_(file + size) {}

    bool at_end() const { return p_ == end_; }

    // Whether a whole chunk (header, data and CRC) is left in the file.
    bool complete_chunk_left() const {
        return end_ - p_ >= 12 && qFromBigEndian<quint32>(p_) <= quint32(end_ - p_ - 12);
    }

    Chunk next() {
        if (end_ - p_ < 12) damaged("数据提前结束");
        const quint32 length = qFromBigEndian<quint32>(p_);
        if (length > quint32(end_ - p_ - 12)) damaged("数据提前结束");
        const Chunk chunk{p_ + 8, length, qFromBigEndian<quint32>(p_ + 4)};
        const quint32 stored_crc = qFromBigEndian<quint32>(p_ + 8 + length);
        if (libdeflate_crc32(0, p_ + 4, length + 4) != stored_crc) damaged("校验和不符");
        p_ += 12 + size_t(length);
        return chunk;
    }

  private:
    const uchar* p_;
    const uchar* end_;
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor, one file buffer and one inflate buffer per thread, kept between calls:
// batch work decodes file after file on the same threads, and reusing the buffers saves
// touching fresh memory. A refused file releases both buffers: one damaged file must not pin
// its size on every thread.
libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    return d.get();
}

// Bytes whose contents last only for one file: fitting it to another size neither keeps nor
// clears them (every byte used is written first). An allocation more than a quarter larger
// than the new size is given back, so one big file does not stay on every thread, while the
// files of one scanner, which differ by a few percent, keep reusing theirs.
class ScratchBuffer {
  public:
    uchar* fit(size_t size) {
        if (size > capacity_ || size + size / 4 < capacity_) {
            release();
            data_ = std::make_unique_for_overwrite<uchar[]>(size);
            capacity_ = size;
        }
        size_ = size;
        return data_.get();
    }
    void release() {
        data_.reset();
        capacity_ = size_ = 0;
    }
    uchar* data() const { return data_.get(); }
    size_t size() const { return size_; }

  private:
    std::unique_ptr<uchar[]> data_;
    size_t capacity_ = 0;
    size_t size_ = 0;
};

ScratchBuffer& thread_inflate_buffer() {
    thread_local ScratchBuffer buffer;
    return buffer;
}

ScratchBuffer& thread_file_buffer() {
    thread_local ScratchBuffer buffer;
    return buffer;
}

// Row filters are undone from the inflated data `src` into `dst`, with `prior` the previous
// unfiltered row (zeros for the first) and `bpp` bytes per pixel. Pixels are moved as 4-byte
// words: every buffer here has at least 4 readable bytes past the row, and a word stored past
// a pixel only touches bytes that the next pixel overwrites, except after the last pixel,
// which is stored byte by byte.
template <int bpp>
struct Pixel {
    static std::uint32_t load(const uchar* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void store(uchar* p, std::uint32_t v, bool last) { std::memcpy(p, &v, last ? bpp : 4); }
};

#if defined(__SSE2__)
// The Paeth filter on SSE2 registers: the channels of a pixel are lanes in 16 bits, and each
// step takes one dependent chain of about a dozen instructions. The tie order (left, then above,
// then upper left) is the filter's definition.
struct PaethLanes {
    __m128i a, c;  // left and upper left, unfiltered

    // Predicts from `a`, `b` (above) and `c`, adds the filtered bytes `x`, and moves along.
    void step(__m128i b, __m128i x) {
        const __m128i zero = _mm_setzero_si128();
        auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
        auto pick = [](__m128i mask, __m128i yes, __m128i no) {
            return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
        };
        const __m128i pa_signed = _mm_sub_epi16(b, c);  // p - a
        const __m128i pb_signed = _mm_sub_epi16(a, c);  // p - b
        const __m128i pa = abs16(pa_signed), pb = abs16(pb_signed);
        const __m128i pc = abs16(_mm_add_epi16(pa_signed, pb_signed));  // p - c
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        __m128i nearest = pick(_mm_cmpeq_epi16(smallest, pb), b, c);
        nearest = pick(_mm_cmpeq_epi16(smallest, pa), a, nearest);
        a = _mm_and_si128(_mm_add_epi16(x, nearest), _mm_set1_epi16(0xff));
        c = b;
    }
};

// Pixels as 16-bit lanes: one in the low half, or two (low, high) side by side.
inline __m128i widen(std::uint32_t v) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}
inline __m128i widen(std::uint32_t low, std::uint32_t high) {
    const std::uint64_t both = std::uint64_t(high) << 32 | low;
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(both)), _mm_setzero_si128());
}
inline std::uint64_t narrow(__m128i v) {
    return std::uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
}

template <int bpp>
void unpaeth_row(const uchar* src, uchar* dst, const uchar* prior, size_t n) {
    PaethLanes p{_mm_setzero_si128(), _mm_setzero_si128()};
    for (size_t i = 0; i < n; i += bpp) {
        p.step(widen(Pixel<bpp>::load(prior + i)), widen(Pixel<bpp>::load(src + i)));
        Pixel<bpp>::store(dst + i, std::uint32_t(narrow(p.a)), i + bpp == n);
    }
}

// Two consecutive Paeth rows at once, the upper in the low lanes and the lower one pixel
// behind in the high lanes. Each step's result is then the next step's left pixels, and its
// upper pixel is the lower row's above, so both rows share one dependent chain: half the time
// of two rows one after the other. Scanners' files use Paeth for long runs of rows.
template <int bpp>
void unpaeth_pair(const uchar* src_upper, uchar* dst_upper, const uchar* src_lower,
                  uchar* dst_lower, const uchar* prior, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    // The first step has no lower pixel yet: its lanes come out zero, the left of the first.
    PaethLanes p{zero, zero};
    p.step(widen(Pixel<bpp>::load(prior)), widen(Pixel<bpp>::load(src_upper)));
    Pixel<bpp>::store(dst_upper, std::uint32_t(narrow(p.a)), n == bpp);
    size_t i = bpp;
    for (; i < n; i += bpp) {
        const __m128i above = _mm_unpacklo_epi64(widen(Pixel<bpp>::load(prior + i)), p.a);
        p.step(above,
               widen(Pixel<bpp>::load(src_upper + i), Pixel<bpp>::load(src_lower + i - bpp)));
        const std::uint64_t both = narrow(p.a);
        Pixel<bpp>::store(dst_upper + i, std::uint32_t(both), i + bpp == n);
        Pixel<bpp>::store(dst_lower + i - bpp, std::uint32_t(both >> 32), false);
    }
    // The last step has no upper pixel left.
    p.step(_mm_unpacklo_epi64(zero, p.a), widen(0, Pixel<bpp>::load(src_lower + i - bpp)));
    Pixel<bpp>::store(dst_lower + i - bpp, std::uint32_t(narrow(p.a) >> 32), true);
}
#else
template <int bpp>
void unpaeth_row(const uchar* src, uchar* dst, const uchar* prior, size_t n) {
    auto paeth = [](int a, int b, int c) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? dst[i - bpp] : 0, c = i >= bpp ? prior[i - bpp] : 0;
        dst[i] = uchar(src[i] + paeth(a, prior[i], c));
    }
}

template <int bpp>
void unpaeth_pair(const uchar* src_upper, uchar* dst_upper, const uchar* src_lower,
                  uchar* dst_lower, const uchar* prior, size_t n) {
    unpaeth_row<bpp>(src_upper, dst_upper, prior, n);
    unpaeth_row<bpp>(src_lower, dst_lower, dst_upper, n);
}
#endif

template <int bpp>
void unfilter_row(int filter, const uchar* src, uchar* dst, const uchar* prior, size_t n) {
    switch (filter) {
        case 0:
            std::memcpy(dst, src, n);
            return;
        case 1:
            std::memcpy(dst, src, bpp);
            for (size_t i = bpp; i < n; ++i) dst[i] = uchar(src[i] + dst[i - bpp]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i) dst[i] = uchar(src[i] + prior[i]);
            return;
        case 3:
            for (size_t i = 0; i < bpp; ++i) dst[i] = uchar(src[i] + (prior[i] >> 1));
            for (size_t i = bpp; i < n; ++i)
                dst[i] = uchar(src[i] + ((dst[i - bpp] + prior[i]) >> 1));
            return;
        case 4:
            unpaeth_row<bpp>(src, dst, prior, n);
            return;
        default:
            damaged("未知的行过滤方式");
    }
}

// `raw` holds the inflated rows, each a filter byte and then the row, plus 4 spare bytes.
template <int bpp>
void unfilter_into(const uchar* raw, int width, int height, QImage& out) {
    const size_t n = size_t(width) * bpp;
    const std::vector<uchar> zeros(n + 4, 0);
    std::vector<uchar> ring(bpp == 3 ? 0 : 3 * (n + 4));  // RGBA: the prior row and two more
    auto row_at = [&](int y) { return bpp == 3 ? out.scanLine(y) : &ring[(y % 3) * (n + 4)]; };
    auto keep_rgb = [&](int y) {
        if constexpr (bpp == 4) {
            const uchar* rgba = row_at(y);
            uchar* rgb = out.scanLine(y);
            for (int x = 0; x < width; ++x) std::memcpy(rgb + 3 * x, rgba + 4 * x, 3);
        }
    };
    const uchar* prior = zeros.data();
    for (int y = 0; y < height; ++y) {
        const uchar* src = raw + size_t(y) * (n + 1);
        const uchar* next = src + n + 1;
        if (src[0] == 4 && y + 1 < height && next[0] == 4) {
            unpaeth_pair<bpp>(src + 1, row_at(y), next + 1, row_at(y + 1), prior, n);
            keep_rgb(y++);
        } else {
            unfilter_row<bpp>(src[0], src + 1, row_at(y), prior, n);
        }
        keep_rgb(y);
        prior = row_at(y);
    }
}

// Releases the thread's buffers unless the decode it guards succeeded.
class ReleaseBuffersOnFailure {
  public:
    ~ReleaseBuffersOnFailure() {
        if (done_) return;
        thread_file_buffer().release();
        thread_inflate_buffer().release();
    }
    void done() { done_ = true; }

  private:
    bool done_ = false;
};

}  // namespace

std::optional<QImage> decode_png_fast(QIODevice& file) {
    ReleaseBuffersOnFailure release;
    ScratchBuffer& data = thread_file_buffer();
    const qint64 size = file.size();
    if (size < 8) damaged("数据提前结束");
    data.fit(size_t(size));
    if (file.read(reinterpret_cast<char*>(data.data()), size) != size) damaged("无法读取文件");

    ChunkReader chunks(data.data(), data.size());
    const Chunk ihdr = chunks.next();
    if (ihdr.type != chunk_type("IHDR") || ihdr.length != 13) damaged("缺少文件头");
    const quint32 width = qFromBigEndian<quint32>(ihdr.data);
    const quint32 height = qFromBigEndian<quint32>(ihdr.data + 4);
    const int depth = ihdr.data[8], colour = ihdr.data[9], interlace = ihdr.data[12];
    if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0) {
        release.done();
        return std::nullopt;
    }
    if (ihdr.data[10] != 0 || ihdr.data[11] != 0) damaged("未知的压缩或过滤方法");
    if (width == 0 || height == 0) damaged("图片尺寸为 0");
    const int bpp = colour == 2 ? 3 : 4;

    // The image data: the consecutive IDAT chunks, joined into one zlib stream by moving their
    // contents together inside the file buffer (each chunk is checked before it is moved over).
    uchar* stream = nullptr;
    size_t stream_size = 0;
    while (!chunks.at_end()) {
        // Once image data has begun, a cut-off chunk ends it; whether rows are missing is then
        // decided by inflating, as the end chunk itself carries no pixels.
        if (stream && !chunks.complete_chunk_left()) break;
        const Chunk c = chunks.next();
        if (c.type == chunk_type("IDAT")) {
            if (!stream) stream = const_cast<uchar*>(c.data);
            std::memmove(stream + stream_size, c.data, c.length);
            stream_size += c.length;
        } else if (stream || c.type == chunk_type("IEND")) {
            break;  // what follows the image data does not change the pixels
        }
    }
    if (!stream) damaged("没有图像数据");

    const size_t raw_size = size_t(height) * (size_t(width) * bpp + 1);
    ScratchBuffer& raw = thread_inflate_buffer();
    std::memset(raw.fit(raw_size + 4) + raw_size, 0, 4);  // the spare bytes, read, never used
    // Exactly raw_size bytes must come out: a short stream means image data is missing.
    if (libdeflate_zlib_decompress(thread_decompressor(), stream, stream_size, raw.data(), raw_size,
                                   nullptr) != LIBDEFLATE_SUCCESS)
        damaged("图像数据不完整");

    QImage out = new_decode_target(int(width), int(height));
    if (bpp == 3)
        unfilter_into<3>(raw.data(), int(width), int(height), out);
    else
        unfilter_into<4>(raw.data(), int(width), int(height), out);
    release.done();
    return out;
}

}  // namespace plenvor

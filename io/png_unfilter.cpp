#include "io/png_unfilter.h"

// PLENVOR_SCALAR_PNG_UNFILTER builds the plain C++ rows that processors without SSE2 get, so
// that a test on this machine runs them too.

#if defined(__SSE2__) && !defined(PLENVOR_SCALAR_PNG_UNFILTER)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "io/source_import.h"

namespace plenvor {

namespace {

constexpr int kPaethRows = 8;  // the most consecutive Paeth rows undone together

// Rows are undone from the inflated data `src` into `dst`, with `prior` the previous unfiltered
// row (zeros for the first) and `bpp` bytes per pixel. Pixels are moved as 4-byte words: every
// buffer here has at least 4 readable bytes past the row, and a word stored past a pixel only
// touches bytes that the next pixel overwrites, except after the last pixel, which is stored
// byte by byte.
template <int bpp>
struct Pixel {
    static std::uint32_t load(const uchar* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static void store(uchar* p, std::uint32_t v, bool last) {
        if (last)
            std::memcpy(p, &v, bpp);
        else
            std::memcpy(p, &v, 4);
    }
};

#if defined(__SSE2__) && !defined(PLENVOR_SCALAR_PNG_UNFILTER)
// The Paeth filter on SSE2 registers: the channels of a pixel are lanes in 16 bits, and each
// step is one dependent chain of about a dozen instructions. The tie order (left, then above,
// then upper left) is the filter's definition.
struct PaethLanes {
    __m128i a = _mm_setzero_si128();  // left, unfiltered
    __m128i c = _mm_setzero_si128();  // upper left, unfiltered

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
        // Byte-wise: the sum wraps modulo 256 and the lanes' high bytes, zero in both, stay zero.
        a = _mm_add_epi8(x, nearest);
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
    PaethLanes p;
    for (size_t i = 0; i < n; i += bpp) {
        p.step(widen(Pixel<bpp>::load(prior + i)), widen(Pixel<bpp>::load(src + i)));
        Pixel<bpp>::store(dst + i, std::uint32_t(narrow(p.a)), i + bpp == n);
    }
}

// Two consecutive Paeth rows at once: the upper in the low lanes, the lower one pixel behind in
// the high lanes. Each step's result is then the next step's left pixels, and its upper pixel
// is the lower row's next above, so both rows share one dependent chain: half the time of two
// rows one after the other. Scanners' files use Paeth for long runs of rows.
template <int bpp>
class PaethPair {
  public:
    // The two rows src[0], src[1] into dst[0], dst[1].
    PaethPair(const uchar* const* src, uchar* const* dst, size_t width)
        : src_upper_(src[0]),
          dst_upper_(dst[0]),
          src_lower_(src[1]),
          dst_lower_(dst[1]),
          width_(width) {}

    // Step k (0 to width) makes the upper row's pixel k, given the pixel above it in the low
    // half of `above`, and the lower row's pixel k - 1. The first and last steps make one pixel
    // each, and the last two make a row's last pixel, which is stored on its own; `inner` says
    // that k is none of these (0 < k < width - 1).
    template <bool inner>
    void step(size_t k, __m128i above) {
        const size_t i = k * bpp;
        const bool upper = inner || k < width_, lower = inner || k > 0;
        const std::uint32_t x_upper = upper ? Pixel<bpp>::load(src_upper_ + i) : 0;
        const std::uint32_t x_lower = lower ? Pixel<bpp>::load(src_lower_ + i - bpp) : 0;
        lanes_.step(_mm_unpacklo_epi64(above, lanes_.a), widen(x_upper, x_lower));
        const std::uint64_t both = narrow(lanes_.a);
        if (upper)
            Pixel<bpp>::store(dst_upper_ + i, std::uint32_t(both), !inner && k + 1 == width_);
        if (lower)
            Pixel<bpp>::store(dst_lower_ + i - bpp, std::uint32_t(both >> 32),
                              !inner && k == width_);
    }

    // The lower row's last pixel made, in the low half: the above of the row below it.
    __m128i lower_pixel() const { return _mm_unpackhi_epi64(lanes_.a, lanes_.a); }

  private:
    const uchar* src_upper_;
    uchar* dst_upper_;
    const uchar* src_lower_;
    uchar* dst_lower_;
    size_t width_;
    PaethLanes lanes_;  // the first step's lower lanes come out zero: the left of the first pixel
};

// The pixel above pixel k of the first row, from `prior`; none past the row.
template <int bpp>
__m128i above(const uchar* prior, size_t k, size_t width) {
    return k < width ? widen(Pixel<bpp>::load(prior + k * bpp)) : _mm_setzero_si128();
}

template <int bpp>
void unpaeth_pair(const uchar* const* src, uchar* const* dst, const uchar* prior, size_t n) {
    const size_t width = n / bpp;
    PaethPair<bpp> pair(src, dst, width);
    size_t k = 0;
    pair.template step<false>(k++, above<bpp>(prior, 0, width));
    for (; k + 1 < width; ++k) pair.template step<true>(k, above<bpp>(prior, k, width));
    for (; k <= width; ++k) pair.template step<false>(k, above<bpp>(prior, k, width));
}

// 2 * P consecutive Paeth rows: P pairs, each two pixels behind the pair above, which hands it
// each pixel of its lower row straight from the register. The pairs' chains are independent, so
// the processor overlaps them: with four, a step of each takes about as long as one alone.
template <int bpp, int P>
void unpaeth_pairs(const uchar* const* src, uchar* const* dst, const uchar* prior, size_t n) {
    const size_t width = n / bpp;
    auto make = [&]<size_t... J>(std::index_sequence<J...>) {
        return std::array<PaethPair<bpp>, P>{PaethPair<bpp>(src + 2 * J, dst + 2 * J, width)...};
    };
    std::array<PaethPair<bpp>, P> pairs = make(std::make_index_sequence<P>());
    // Pair j makes its step k - 2j (0 to width) at step k; the row above hands down its pixel
    // made one step before.
    auto edge_step = [&](size_t k) {
        __m128i between[P];
        for (int j = 1; j < P; ++j) between[j] = pairs[j - 1].lower_pixel();
        if (k <= width) pairs[0].template step<false>(k, above<bpp>(prior, k, width));
        for (int j = 1; j < P; ++j)
            if (k >= size_t(2 * j) && k - 2 * j <= width)
                pairs[j].template step<false>(k - 2 * j, between[j]);
    };
    size_t k = 0;
    for (; k < size_t(2 * P - 1) && k < width; ++k) edge_step(k);
    for (; k + 1 < width; ++k) {
        __m128i between[P];
        for (int j = 1; j < P; ++j) between[j] = pairs[j - 1].lower_pixel();
        pairs[0].template step<true>(k, widen(Pixel<bpp>::load(prior + k * bpp)));
        for (int j = 1; j < P; ++j) pairs[j].template step<true>(k - 2 * j, between[j]);
    }
    for (; k <= width + 2 * (P - 1); ++k) edge_step(k);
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
void unpaeth_pair(const uchar* const* src, uchar* const* dst, const uchar* prior, size_t n) {
    unpaeth_row<bpp>(src[0], dst[0], prior, n);
    unpaeth_row<bpp>(src[1], dst[1], dst[0], n);
}

template <int bpp, int P>
void unpaeth_pairs(const uchar* const* src, uchar* const* dst, const uchar* prior, size_t n) {
    for (int j = 0; j < P; ++j)
        unpaeth_pair<bpp>(src + 2 * j, dst + 2 * j, j ? dst[2 * j - 1] : prior, n);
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
            throw ImportError("PNG 文件已损坏：未知的行过滤方式");
    }
}

template <int bpp>
void unfilter_into(const uchar* raw, int width, int height, QImage& out) {
    const size_t n = size_t(width) * bpp;
    const std::vector<uchar> zeros(n + 4, 0);
    // RGBA rows are undone into a ring (the prior row and up to eight more), then copied out.
    constexpr int kRing = kPaethRows + 1;
    std::vector<uchar> ring(bpp == 3 ? 0 : kRing * (n + 4));
    auto row_at = [&](int y) { return bpp == 3 ? out.scanLine(y) : &ring[(y % kRing) * (n + 4)]; };
    auto keep_rgb = [&](int y) {
        if constexpr (bpp == 4) {
            const uchar* rgba = row_at(y);
            uchar* rgb = out.scanLine(y);
            for (int x = 0; x < width; ++x) std::memcpy(rgb + 3 * x, rgba + 4 * x, 3);
        }
    };
    auto filter_of = [&](int y) { return raw[size_t(y) * (n + 1)]; };

    const uchar* prior = zeros.data();
    for (int y = 0; y < height;) {
        int rows = 1;  // consecutive Paeth rows, up to eight, are undone together
        if (filter_of(y) == 4)
            while (rows < kPaethRows && y + rows < height && filter_of(y + rows) == 4) ++rows;
        rows = rows == kPaethRows ? rows : rows >= 4 ? 4 : rows >= 2 ? 2 : 1;
        const uchar* src[kPaethRows];
        uchar* dst[kPaethRows];
        for (int r = 0; r < rows; ++r) {
            src[r] = raw + size_t(y + r) * (n + 1) + 1;
            dst[r] = row_at(y + r);
        }
        if (rows == 8)
            unpaeth_pairs<bpp, 4>(src, dst, prior, n);
        else if (rows == 4)
            unpaeth_pairs<bpp, 2>(src, dst, prior, n);
        else if (rows == 2)
            unpaeth_pair<bpp>(src, dst, prior, n);
        else
            unfilter_row<bpp>(filter_of(y), src[0], dst[0], prior, n);
        for (int r = 0; r < rows; ++r) keep_rgb(y + r);
        prior = dst[rows - 1];
        y += rows;
    }
}

}  // namespace

size_t png_in_place_offset(int width, int height, int bpp, qsizetype stride) {
    const size_t raw_row = size_t(width) * bpp + 1;
    // Rows grow by stride - raw_row each when the image's rows are the longer. Up to eight rows
    // are undone together, each lower one a pixel behind the one above: a lower row's first
    // pixels land on the end of the row above, which is then still to be read, unless the data
    // is a further eight rows ahead (and a few bytes, for the words read and stored past a pixel).
    const size_t growth = size_t(stride) > raw_row ? size_t(stride) - raw_row : 0;
    return size_t(std::max(height - 1, 0)) * growth + kPaethRows * raw_row + 64;
}

void unfilter_png_rows(const uchar* raw, int width, int height, int bpp, QImage& out) {
    if (bpp == 3)
        unfilter_into<3>(raw, width, height, out);
    else
        unfilter_into<4>(raw, width, height, out);
}

}  // namespace plenvor

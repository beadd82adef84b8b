#include "resize.h"

#include "core/image_alloc.h"
#include "core/rgb888.h"

#include "parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The AVX2 sums are built where the processor can be asked for them at run time and the
// compiler lays out 32-byte values on the stack (MinGW's does not align them).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define PLENVOR_RESIZE_AVX2 1
#include <immintrin.h>
#else
#define PLENVOR_RESIZE_AVX2 0
#endif

namespace plenvor {

namespace {

// Lanczos-3: sinc(x) * sinc(x / 3) inside |x| < 3.
constexpr double kLobes = 3.0;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double lanczos3(double x) { return (x > -kLobes && x < kLobes) ? sinc(x) * sinc(x / kLobes) : 0.0; }

// The filter along one axis, precomputed once per output sample. Every output sample uses the
// same number of taps (windows clipped at an edge are shifted inwards and padded with zero
// weights), so the inner loops have one fixed length and no per-sample bounds.
struct Kernel {
    int taps = 0;
    std::vector<int> first;      // first input sample of each output sample
    std::vector<float> weights;  // `taps` weights per output sample, summing to 1
};

// Sample centres follow the usual pixel-area convention: output sample o sits at input
// position (o + 0.5) * scale. When shrinking, the filter is stretched by the reduction factor
// so it averages over every input pixel an output pixel covers (no aliasing); when enlarging
// it stays an interpolating Lanczos-3.
Kernel make_kernel(int in, int out) {
    const double scale = double(in) / out;
    const double stretch = std::max(scale, 1.0);
    const double support = kLobes * stretch;
    const auto window = [&](int o) {
        const double centre = (o + 0.5) * scale;
        return std::pair{std::max(int(centre - support + 0.5), 0),
                         std::min(int(centre + support + 0.5), in)};
    };
    Kernel k;
    for (int o = 0; o < out; ++o) {
        const auto [lo, hi] = window(o);
        k.taps = std::max(k.taps, hi - lo);
    }
    k.first.resize(out);
    k.weights.assign(size_t(out) * k.taps, 0.0f);
    std::vector<double> w(k.taps);
    for (int o = 0; o < out; ++o) {
        const double centre = (o + 0.5) * scale;
        const auto [lo, hi] = window(o);
        const int first = std::min(lo, in - k.taps);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0.0;
        for (int i = lo; i < hi; ++i) {
            w[i - first] = lanczos3((i - centre + 0.5) / stretch);
            sum += w[i - first];
        }
        if (std::abs(sum) < 1e-9) {  // cannot happen for Lanczos-3; keep the nearest sample
            std::fill(w.begin(), w.end(), 0.0);
            w[std::clamp(int(centre), first, first + k.taps - 1) - first] = 1.0;
            sum = 1.0;
        }
        k.first[o] = first;
        for (int t = 0; t < k.taps; ++t) k.weights[size_t(o) * k.taps + t] = float(w[t] / sum);
    }
    return k;
}

// A batch resizes image after image of one size to one size: the last few filters made (about
// 80 KB each for a scan into its slot) are kept for every thread to share instead of being made
// again, a few hundred thousand sines per image. (Not per thread: MinGW's threads hang on exit
// when they own thread_local objects with destructors.)
std::shared_ptr<const Kernel> kernel_for(int in, int out) {
    struct Made {
        int in = 0, out = 0;
        std::shared_ptr<const Kernel> kernel;
    };
    static std::mutex lock;
    static std::array<Made, 4> recent;  // most recently used first
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto hit = std::find_if(recent.begin(), recent.end(), [&](const Made& m) {
            return m.kernel && m.in == in && m.out == out;
        });
        if (hit != recent.end()) {
            std::rotate(recent.begin(), hit, hit + 1);
            return recent.front().kernel;
        }
    }
    auto made = std::make_shared<const Kernel>(make_kernel(in, out));  // outside the lock
    const std::lock_guard<std::mutex> hold(lock);
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = Made{in, out, made};
    return made;
}

// Rounded, then clamped to [0, 255] as an integer: GCC vectorises integer min/max, while a
// clamp of the float compiles to a compare and jump per value. Sums stay within a few times
// 255, far inside int's range, and truncating v + 0.5 rounds every v > -0.5 to nearest.
inline int to_byte(float v) { return std::clamp(int(v + 0.5f), 0, 255); }

// acc = sum of w[t] * rows[t][i] over `taps` rows. Four rows per sweep keep the loads and
// stores of `acc` down; each sweep is a plain loop the compiler vectorises.
inline void sum_rows(float* __restrict acc, const float* const* rows, const float* w, int taps,
                     size_t n) {
    int t = 0;
    {
        const float* __restrict a = rows[0];
        const float wa = w[0];
        for (size_t i = 0; i < n; ++i) acc[i] = wa * a[i];
        t = 1;
    }
    for (; t + 4 <= taps; t += 4) {
        const float* __restrict a = rows[t];
        const float* __restrict b = rows[t + 1];
        const float* __restrict c = rows[t + 2];
        const float* __restrict d = rows[t + 3];
        const float wa = w[t], wb = w[t + 1], wc = w[t + 2], wd = w[t + 3];
        for (size_t i = 0; i < n; ++i) acc[i] += (wa * a[i] + wb * b[i]) + (wc * c[i] + wd * d[i]);
    }
    // The rest pairwise, then the odd one: left as one loop over the taps, GCC jams two of
    // its passes into a single scalar loop.
    if (t + 2 <= taps) {
        const float* __restrict a = rows[t];
        const float* __restrict b = rows[t + 1];
        const float wa = w[t], wb = w[t + 1];
        for (size_t i = 0; i < n; ++i) acc[i] += wa * a[i] + wb * b[i];
        t += 2;
    }
    if (t < taps) {
        const float* __restrict a = rows[t];
        const float wa = w[t];
        for (size_t i = 0; i < n; ++i) acc[i] += wa * a[i];
    }
}

// Raw rows of an RGB888 image, so worker threads never call QImage's detaching accessors.
template <typename Byte>
struct Rows {
    Byte* bits;
    qsizetype stride;
    int width;
    Byte* row(int y) const { return bits + y * stride; }
};

// Output rows are made in blocks of kBlock. The vertical pass runs along whole source rows
// (contiguous, vectorised) and stores its sums transposed: value j of block row r goes to
// columns[j * kBlock + r], so the 3 channels x kBlock rows of one source column lie side by side.
// The horizontal pass then reads contiguous runs of kLanes floats per tap and vectorises too,
// instead of gathering single pixels out of interleaved RGB.
constexpr int kBlock = 8;
constexpr int kLanes = kBlock * 3;
constexpr int kChunk = 512;  // floats of a row summed at a time, so the sums stay in L1

constexpr int kLastRowSlack = 8;

// Source rows converted to float once each, in a ring large enough for one block's window.
class SourceRing {
  public:
    // kLastRowSlack floats after the last row let a row's sums be made in whole vectors.
    SourceRing(Rows<const uchar> src, int capacity)
        : src_(src),
          len_(size_t(src.width) * 3),
          cap_(capacity),
          data_(len_ * capacity + kLastRowSlack) {}

    // Makes rows [lo, hi) available; hi - lo <= capacity, and lo never decreases.
    void load(int lo, int hi) {
        for (int y = std::max(lo, next_); y < hi; ++y) {
            const uchar* __restrict s = src_.row(y);
            float* __restrict d = slot(y);
            for (size_t i = 0; i < len_; ++i) d[i] = s[i];
        }
        next_ = std::max(next_, hi);
    }
    const float* row(int y) const { return data_.data() + size_t(y % cap_) * len_; }

  private:
    float* slot(int y) { return data_.data() + size_t(y % cap_) * len_; }
    Rows<const uchar> src_;
    size_t len_;
    int cap_;
    std::vector<float> data_;
    int next_ = 0;
};

// The vertical sums of the block of `rows` output rows from yb into `columns`, by `Sum`. The
// block's rows are summed a chunk at a time, all kBlock of them, and then stored transposed,
// each column's kBlock sums written side by side: storing each row's sums on its own scattered
// them one float per store. Always inlined, so that in the AVX2 resize it is compiled for AVX2.
template <auto Sum>
[[gnu::always_inline]] inline void sum_block(const Kernel& ky, int yb, int rows, size_t row_len,
                                             SourceRing& ring, float* columns, const float** taps) {
    ring.load(ky.first[yb], ky.first[yb + rows - 1] + ky.taps);
    for (size_t j0 = 0; j0 < row_len; j0 += kChunk) {
        const size_t n = std::min<size_t>(kChunk, row_len - j0);
        alignas(32) float sums[kBlock][kChunk];
        for (int r = 0; r < kBlock; ++r) {
            // Rows past the end of the band repeat its last row; computed, never written.
            const int y = yb + std::min(r, rows - 1);
            const int first = ky.first[y];
            for (int t = 0; t < ky.taps; ++t) taps[t] = ring.row(first + t) + j0;
            Sum(sums[r], taps, &ky.weights[size_t(y) * ky.taps], ky.taps, n);
        }
        float* __restrict col = columns + j0 * kBlock;
        for (size_t i = 0; i < n; ++i)
            for (int r = 0; r < kBlock; ++r) col[i * kBlock + r] = sums[r][i];
    }
}

// The portable sums: what every processor without AVX2 (and every Windows build) makes.
// It allocates nothing: resize_band hands it every buffer.
void resize_rows(Rows<const uchar> src, Rows<uchar> dst, const Kernel& kx, const Kernel& ky, int y0,
                 int y1, SourceRing& ring, float* columns, const float** taps) {
    const int ow = dst.width;
    const size_t row_len = size_t(src.width) * 3;

    for (int yb = y0; yb < y1; yb += kBlock) {
        const int rows = std::min(kBlock, y1 - yb);
        sum_block<sum_rows>(ky, yb, rows, row_len, ring, columns, taps);

        uchar* out[kBlock];
        for (int r = 0; r < rows; ++r) out[r] = dst.row(yb + r);
        for (int ox = 0; ox < ow; ++ox) {
            const float* w = &kx.weights[size_t(ox) * kx.taps];
            const float* __restrict c = columns + size_t(kx.first[ox]) * kLanes;
            float acc[kLanes] = {};
            for (int t = 0; t < kx.taps; ++t, c += kLanes) {
                const float wt = w[t];
                for (int l = 0; l < kLanes; ++l) acc[l] += wt * c[l];
            }
            // Each row's pixel as one word, stored whole: its fourth byte lands on the next
            // pixel, which is written after it. The row's last pixel is stored byte by byte.
            std::uint32_t px[kBlock];
            for (int r = 0; r < kBlock; ++r)
                px[r] = std::uint32_t(to_byte(acc[r])) |
                        std::uint32_t(to_byte(acc[kBlock + r])) << 8 |
                        std::uint32_t(to_byte(acc[2 * kBlock + r])) << 16;
            if (ox + 1 < ow)
                for (int r = 0; r < rows; ++r) std::memcpy(out[r] + size_t(ox) * 3, &px[r], 4);
            else
                for (int r = 0; r < rows; ++r) std::memcpy(out[r] + size_t(ox) * 3, &px[r], 3);
        }
    }
}

#if PLENVOR_RESIZE_AVX2
// The same sums on AVX2, for processors of the x86-64-v3 level. Up to now this level ran a build
// of resize_rows made by the compiler with its multiplies and adds fused, in a pattern fixed by
// the expressions there; pages made on such a processor came out of exactly these roundings,
// and they must stay as they were. So the fused operations are written out here, one for one:
// in the vertical sums, of each pair w_a * a + w_b * b the first product is fused with the
// second (fma(w_a, a, w_b * b)), a group of four adds two such pairs and then the running sum,
// a lone tap is fused with the running sum; along a row each tap is fused with the sum so far.
// Only the order in which independent values are computed differs: several output pixels at
// once, whole sums in registers, whole rows of bytes stored at once.
#define PLENVOR_AVX2 __attribute__((target("avx2,fma")))

// acc = the vertical sum of `taps` rows for n floats, as sum_rows does it (n rounded up to a
// multiple of 8: the rows and acc have room for that).
PLENVOR_AVX2 inline __m256 row_at(const float* const* rows, int t, size_t i) {
    return _mm256_loadu_ps(rows[t] + i);
}

// out = w[t] * rows[t] + w[t + 1] * rows[t + 1] for V vectors, the first product fused.
template <int V>
PLENVOR_AVX2 inline void tap_pair(const float* const* rows, const float* w, int t, size_t i,
                                  __m256* out) {
    const __m256 wa = _mm256_broadcast_ss(&w[t]), wb = _mm256_broadcast_ss(&w[t + 1]);
    for (int v = 0; v < V; ++v)
        out[v] = _mm256_fmadd_ps(wa, row_at(rows, t, i + 8 * v),
                                 _mm256_mul_ps(wb, row_at(rows, t + 1, i + 8 * v)));
}

// The vertical sums of V vectors of 8 floats from column i on, each weight broadcast once.
template <int V>
PLENVOR_AVX2 inline void sum_vectors(float* __restrict acc, const float* const* rows,
                                     const float* w, int taps, size_t i) {
    __m256 s[V], p[V], q[V];
    const __m256 w0 = _mm256_broadcast_ss(&w[0]);
    for (int v = 0; v < V; ++v) s[v] = _mm256_mul_ps(w0, row_at(rows, 0, i + 8 * v));
    int t = 1;
    for (; t + 4 <= taps; t += 4) {
        tap_pair<V>(rows, w, t, i, p);
        tap_pair<V>(rows, w, t + 2, i, q);
        for (int v = 0; v < V; ++v) s[v] = _mm256_add_ps(_mm256_add_ps(p[v], q[v]), s[v]);
    }
    if (t + 2 <= taps) {
        tap_pair<V>(rows, w, t, i, p);
        for (int v = 0; v < V; ++v) s[v] = _mm256_add_ps(p[v], s[v]);
        t += 2;
    }
    if (t < taps) {
        const __m256 wa = _mm256_broadcast_ss(&w[t]);
        for (int v = 0; v < V; ++v) s[v] = _mm256_fmadd_ps(wa, row_at(rows, t, i + 8 * v), s[v]);
    }
    for (int v = 0; v < V; ++v) _mm256_store_ps(acc + i + 8 * v, s[v]);
}

// acc = the vertical sums of n floats (rounded up to whole vectors: the rows and acc have room).
PLENVOR_AVX2 void sum_rows_avx2(float* __restrict acc, const float* const* rows, const float* w,
                                int taps, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32) sum_vectors<4>(acc, rows, w, taps, i);
    for (; i < n; i += 8) sum_vectors<1>(acc, rows, w, taps, i);
}

// One value per channel and block row: the bytes of output pixel p of the 8 rows, lane r the
// pixel of row r as R | G << 8 | B << 16.
PLENVOR_AVX2 inline __m256i pixel_words(const __m256 acc[3]) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i lo = _mm256_setzero_si256(), hi = _mm256_set1_epi32(255);
    __m256i c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = _mm256_max_epi32(
            _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_add_ps(acc[k], half)), hi), lo);
    return _mm256_or_si256(
        c[0], _mm256_or_si256(_mm256_slli_epi32(c[1], 8), _mm256_slli_epi32(c[2], 16)));
}

PLENVOR_AVX2 void resize_rows_avx2(Rows<const uchar> src, Rows<uchar> dst, const Kernel& kx,
                                   const Kernel& ky, int y0, int y1, SourceRing& ring,
                                   float* columns, const float** taps) {
    const int ow = dst.width;
    const size_t row_len = size_t(src.width) * 3;
    constexpr int kGroup = 4;  // output pixels summed side by side: independent chains

    for (int yb = y0; yb < y1; yb += kBlock) {
        const int rows = std::min(kBlock, y1 - yb);
        sum_block<sum_rows_avx2>(ky, yb, rows, row_len, ring, columns, taps);

        uchar* out[kBlock];
        for (int r = 0; r < rows; ++r) out[r] = dst.row(yb + r);
        int ox = 0;
        for (; ox + kGroup <= ow; ox += kGroup) {
            __m256 acc[kGroup][3];
            const float* w[kGroup];
            const float* c[kGroup];
            for (int p = 0; p < kGroup; ++p) {
                for (int k = 0; k < 3; ++k) acc[p][k] = _mm256_setzero_ps();
                w[p] = &kx.weights[size_t(ox + p) * kx.taps];
                c[p] = columns + size_t(kx.first[ox + p]) * kLanes;
            }
            for (int t = 0; t < kx.taps; ++t)
                for (int p = 0; p < kGroup; ++p) {
                    const __m256 wt = _mm256_broadcast_ss(&w[p][t]);
                    const float* ct = c[p] + size_t(t) * kLanes;
                    for (int k = 0; k < 3; ++k)
                        acc[p][k] =
                            _mm256_fmadd_ps(wt, _mm256_loadu_ps(ct + k * kBlock), acc[p][k]);
                }
            // Four pixels are 12 bytes of each row: three words per row, made across the rows
            // and then turned so that each row's words lie side by side.
            __m256i px[kGroup];
            for (int p = 0; p < kGroup; ++p) px[p] = pixel_words(acc[p]);
            const __m256i w0 = _mm256_or_si256(px[0], _mm256_slli_epi32(px[1], 24));
            const __m256i w1 =
                _mm256_or_si256(_mm256_srli_epi32(px[1], 8), _mm256_slli_epi32(px[2], 16));
            const __m256i w2 =
                _mm256_or_si256(_mm256_srli_epi32(px[2], 16), _mm256_slli_epi32(px[3], 8));
            const __m256i z = _mm256_setzero_si256();
            const __m256i a = _mm256_unpacklo_epi32(w0, w1), b = _mm256_unpackhi_epi32(w0, w1);
            const __m256i e = _mm256_unpacklo_epi32(w2, z), f = _mm256_unpackhi_epi32(w2, z);
            // Lane half h of row vector holds row r (h = 0) or r + 4 (h = 1).
            const __m256i row_words[4] = {_mm256_unpacklo_epi64(a, e), _mm256_unpackhi_epi64(a, e),
                                          _mm256_unpacklo_epi64(b, f), _mm256_unpackhi_epi64(b, f)};
            const size_t at = size_t(ox) * 3;
            for (int r = 0; r < rows; ++r) {
                const __m128i v = r < 4 ? _mm256_castsi256_si128(row_words[r])
                                        : _mm256_extracti128_si256(row_words[r - 4], 1);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out[r] + at), v);
                const std::uint32_t third = std::uint32_t(_mm_extract_epi32(v, 2));
                std::memcpy(out[r] + at + 8, &third, 4);
            }
        }
        for (; ox < ow; ++ox) {
            const float* w = &kx.weights[size_t(ox) * kx.taps];
            const float* c = columns + size_t(kx.first[ox]) * kLanes;
            __m256 acc[3] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
            for (int t = 0; t < kx.taps; ++t, c += kLanes) {
                const __m256 wt = _mm256_broadcast_ss(&w[t]);
                for (int k = 0; k < 3; ++k)
                    acc[k] = _mm256_fmadd_ps(wt, _mm256_loadu_ps(c + k * kBlock), acc[k]);
            }
            alignas(32) std::uint32_t px[kBlock];
            _mm256_store_si256(reinterpret_cast<__m256i*>(px), pixel_words(acc));
            for (int r = 0; r < rows; ++r) std::memcpy(out[r] + size_t(ox) * 3, &px[r], 3);
        }
    }
}
#endif

bool avx2_sums() {
#if PLENVOR_RESIZE_AVX2 && !defined(__clang__)
    static const bool yes = __builtin_cpu_supports("x86-64-v3");
#elif PLENVOR_RESIZE_AVX2
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    constexpr bool yes = false;
#endif
    return yes;
}

void reduce_rows(const QImage& src, QImage& dst, int k, int y0, int y1) {
    const int sw = src.width(), sh = src.height(), ow = dst.width();
    std::vector<uint32_t> sums(size_t(ow) * 3);
    for (int oy = y0; oy < y1; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int rows = std::min(k, sh - oy * k);
        for (int r = 0; r < rows; ++r) {
            const uchar* s = src.constScanLine(oy * k + r);
            uint32_t* acc = sums.data();
            for (int x0 = 0; x0 < sw; x0 += k, acc += 3) {
                uint32_t r0 = 0, g0 = 0, b0 = 0;
                for (const uchar* end = s + 3 * std::min(k, sw - x0); s < end; s += 3)
                    r0 += s[0], g0 += s[1], b0 += s[2];
                acc[0] += r0, acc[1] += g0, acc[2] += b0;
            }
        }
        uchar* d = dst.scanLine(oy);
        for (int ox = 0; ox < ow; ++ox) {
            const uint32_t n = uint32_t(rows * std::min(k, sw - ox * k));
            for (int c = 0; c < 3; ++c)
                d[ox * 3 + c] = uchar((sums[size_t(ox) * 3 + c] + n / 2) / n);
        }
    }
}

// The rows [y0, y1) of the output, with the buffers they need.
void resize_band(Rows<const uchar> src, Rows<uchar> dst, const Kernel& kx, const Kernel& ky, int y0,
                 int y1, bool avx2) {
    int span = 0;  // the most source rows one block needs
    for (int yb = y0; yb < y1; yb += kBlock) {
        const int last = std::min(yb + kBlock, y1) - 1;
        span = std::max(span, ky.first[last] + ky.taps - ky.first[yb]);
    }
    SourceRing ring(src, span);
    std::vector<float> columns(size_t(src.width) * 3 * kBlock);
    std::vector<const float*> taps(ky.taps);
#if PLENVOR_RESIZE_AVX2
    if (avx2) return resize_rows_avx2(src, dst, kx, ky, y0, y1, ring, columns.data(), taps.data());
#else
    (void)avx2;
#endif
    resize_rows(src, dst, kx, ky, y0, y1, ring, columns.data(), taps.data());
}

}  // namespace

QImage reduce_box(const QImage& img, int k) {
    const QImage src = to_rgb888(img);
    if (k <= 1 || src.isNull()) return src;
    QImage dst = new_rgb_image((src.width() + k - 1) / k, (src.height() + k - 1) / k, "缩放图片");
    const double work = double(src.width()) * src.height();
    detail::run_in_two_bands(dst.height(), work > 2e6, 1,
                             [&](int y0, int y1) { reduce_rows(src, dst, k, y0, y1); });
    return dst;
}

static QImage resize_lanczos_with(const QImage& img, int w, int h, bool avx2) {
    const std::string task = "缩放图片";
    const QImage src =
        img.format() == QImage::Format_RGB888 ? img : qt_image_result(img.size(), task, [&] {
            return img.convertToFormat(QImage::Format_RGB888);
        });
    w = std::max(w, 1);
    h = std::max(h, 1);
    QImage dst = new_rgb_image(w, h, task);
    if (src.isNull()) {  // nothing to sample: a blank result rather than uninitialised memory
        dst.fill(Qt::white);
        return dst;
    }

    // The filter tables and the rows in flight grow with the reduction factor: a big enough
    // shrink needs a lot of memory besides the two images.
    try {
        const std::shared_ptr<const Kernel> x_filter = kernel_for(src.width(), w);
        const std::shared_ptr<const Kernel> y_filter = kernel_for(src.height(), h);
        const Kernel &kx = *x_filter, &ky = *y_filter;
        // constBits() reads a shared source without detaching (copying) it.
        const Rows<const uchar> in{src.constBits(), src.bytesPerLine(), src.width()};
        const Rows<uchar> out{dst.bits(), dst.bytesPerLine(), w};

        const double work = double(h) * (double(src.width()) * ky.taps + double(w) * kx.taps);
        detail::run_in_two_bands(h, work > 2e6, kBlock, [&](int y0, int y1) {
            resize_band(in, out, kx, ky, y0, y1, avx2);
        });
    } catch (const OutOfMemory&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(image_task(task, w, h));
    }
    return dst;
}

QImage resize_lanczos(const QImage& img, int w, int h) {
    return resize_lanczos_with(img, w, h, avx2_sums());
}

QImage detail::resize_lanczos_portable(const QImage& img, int w, int h) {
    return resize_lanczos_with(img, w, h, false);
}

bool detail::resize_uses_avx2() { return avx2_sums(); }

}  // namespace plenvor

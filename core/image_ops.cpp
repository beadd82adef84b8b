#include "image_ops.h"

#include "core/image_alloc.h"

#include <algorithm>
#include <cstring>

#include "geometry.h"
#include "parallel.h"
#include "resize.h"

namespace plenvor {

void close_img(QImage& img) { img = QImage(); }

void clear_pages_cache(PageList& cache) {
    for (QImage& page : cache) close_img(page);
    cache.clear();
}

QImage a4_blank() {
    QImage page = new_rgb_image(A4W, A4H, "生成页面");
    fill_white(page);
    return page;
}

void fill_white(QImage& page) {
    if (page.isNull()) return;
    std::memset(page.bits(), 0xff, size_t(page.sizeInBytes()));
}

void paste_at(QImage& canvas, const QImage& img, int x, int y) {
    if (canvas.format() != QImage::Format_RGB888) canvas = to_rgb888(canvas);
    const QImage src = to_rgb888(img);
    // Clip in 64 bits: a far-off position must not overflow into the canvas.
    const qint64 x0 = std::max<qint64>(x, 0), y0 = std::max<qint64>(y, 0);
    const qint64 x1 = std::min<qint64>(qint64(x) + src.width(), canvas.width());
    const qint64 y1 = std::min<qint64>(qint64(y) + src.height(), canvas.height());
    if (x0 >= x1 || y0 >= y1) return;
    const size_t bytes = size_t(x1 - x0) * 3;
    uchar* dst = canvas.bits();
    const qsizetype dst_stride = canvas.bytesPerLine();
    const uchar* from = src.constBits();
    const qsizetype src_stride = src.bytesPerLine();
    for (qint64 row = y0; row < y1; ++row) {
        std::memcpy(dst + row * dst_stride + x0 * 3, from + (row - y) * src_stride + (x0 - x) * 3,
                    bytes);
    }
}

void paste_center(QImage& canvas, const QImage& img, int cx, int cy) {
    paste_at(canvas, img, cx - img.width() / 2, cy - img.height() / 2);
}

QImage img_fit(const QImage& img, int mw, int mh) {
    const QImage src = to_rgb888(img);
    // Truncation, not rounding: the side that decides the scale may come out one pixel short.
    const Fit fit = fit_rect({src.width(), src.height()}, {mw, mh}, false);
    if (fit.scale >= 1.0)
        return qt_image_result(src.size(), "缩放图片", [&] { return src.copy(); });
    return resize_lanczos(src, fit.size.w, fit.size.h);
}

QImage img_fit_reduced(const QImage& img, QSize full, int mw, int mh) {
    if (img.size() == full) return img_fit(img, mw, mh);
    const Fit fit = fit_rect({full.width(), full.height()}, {mw, mh}, false);
    return resize_lanczos(to_rgb888(img), fit.size.w, fit.size.h);
}

namespace {

// A quarter turn moves source pixel (x, y) to (y, w - 1 - x) when turning left and to
// (h - 1 - y, x) when turning right. Walking the source in square tiles keeps both the rows
// read and the rows written in cache; row-by-row, every written pixel would land on another
// page-sized stride.
constexpr int kTile = 32;

QImage quarter_turn(const QImage& img, bool left) {
    const QImage src = to_rgb888(img);
    const int w = src.width(), h = src.height();
    QImage out = new_rgb_image(h, w, left ? "向左旋转图片" : "向右旋转图片");
    if (out.isNull()) return out;
    const uchar* in = src.constBits();
    const qsizetype in_stride = src.bytesPerLine();
    uchar* dst = out.bits();
    const qsizetype out_stride = out.bytesPerLine();

    // Bands of source columns, that is of output rows, so the two threads write apart.
    const auto turn_columns = [&](int xb0, int xb1) {
        for (int yt = 0; yt < h; yt += kTile) {
            const int yt1 = std::min(yt + kTile, h);
            for (int xt = xb0; xt < xb1; xt += kTile) {
                const int xt1 = std::min(xt + kTile, xb1);
                for (int x = xt; x < xt1; ++x) {
                    const uchar* s = in + qsizetype(yt) * in_stride + x * 3;
                    uchar* d;
                    qsizetype step;
                    if (left) {  // output row w-1-x, columns yt.. rising
                        d = dst + qsizetype(w - 1 - x) * out_stride + qsizetype(yt) * 3;
                        step = 3;
                    } else {  // output row x, columns h-1-yt.. falling
                        d = dst + qsizetype(x) * out_stride + qsizetype(h - 1 - yt) * 3;
                        step = -3;
                    }
                    for (int y = yt; y < yt1; ++y, s += in_stride, d += step) {
                        d[0] = s[0];
                        d[1] = s[1];
                        d[2] = s[2];
                    }
                }
            }
        }
    };
    detail::run_in_two_bands(w, qint64(w) * h > (1 << 20), kTile, turn_columns);
    return out;
}

}  // namespace

QImage turn_left(const QImage& img) { return quarter_turn(img, true); }

QImage turn_right(const QImage& img) { return quarter_turn(img, false); }

QImage to_grey_rgb(const QImage& img) {
    const QImage src = to_rgb888(img);
    QImage out = new_rgb_image(src.width(), src.height(), "转换为灰度图片");
    if (out.isNull()) return out;
    const int w = src.width();
    const uchar* in = src.constBits();
    const qsizetype in_stride = src.bytesPerLine();
    uchar* dst = out.bits();
    const qsizetype out_stride = out.bytesPerLine();
    const auto grey_rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* __restrict s = in + y * in_stride;
            uchar* __restrict d = dst + y * out_stride;
            for (int x = 0; x < w; ++x) {
                // BT.601 in fixed point: 0.299, 0.587, 0.114 scaled by 2^16 (sum 65536), rounded.
                const unsigned g =
                    (s[3 * x] * 19595u + s[3 * x + 1] * 38470u + s[3 * x + 2] * 7471u + 32768u) >>
                    16;
                d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = uchar(g);
            }
        }
    };
    detail::run_in_two_bands(src.height(), qint64(w) * src.height() > (1 << 20), 1, grey_rows);
    return out;
}

}  // namespace plenvor

#include "image_ops.h"

#include <algorithm>
#include <cstring>

#include "geometry.h"
#include "resize.h"

namespace plenvor {

QImage to_rgb888(const QImage& img) {
    if (img.format() == QImage::Format_RGB888) return img;
    // Drop alpha without compositing: unpremultiply first so stored colours come back as
    // stored, then discard the channel.
    QImage plain = img;
    if (plain.hasAlphaChannel()) plain = plain.convertToFormat(QImage::Format_ARGB32);
    return plain.convertToFormat(QImage::Format_RGB888);
}

QImage a4_blank() {
    QImage page(A4W, A4H, QImage::Format_RGB888);
    fill_white(page);
    return page;
}

void fill_white(QImage& page) { std::memset(page.bits(), 0xff, page.sizeInBytes()); }

void paste_at(QImage& canvas, const QImage& img, int x, int y) {
    const QImage src = to_rgb888(img);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + src.width(), canvas.width());
    const int y1 = std::min(y + src.height(), canvas.height());
    if (x0 >= x1 || y0 >= y1) return;
    const size_t bytes = size_t(x1 - x0) * 3;
    for (int row = y0; row < y1; ++row) {
        std::memcpy(canvas.scanLine(row) + size_t(x0) * 3,
                    src.constScanLine(row - y) + size_t(x0 - x) * 3, bytes);
    }
}

void paste_center(QImage& canvas, const QImage& img, int cx, int cy) {
    paste_at(canvas, img, cx - img.width() / 2, cy - img.height() / 2);
}

QImage img_fit(const QImage& img, int mw, int mh) {
    const QImage src = to_rgb888(img);
    const double r = std::min(double(mw) / src.width(), double(mh) / src.height());
    if (r >= 1.0) return src.copy();
    const int w = std::max(1, static_cast<int>(src.width() * r));
    const int h = std::max(1, static_cast<int>(src.height() * r));
    return resize_lanczos(src, w, h);
}

QImage turn_left(const QImage& img) {
    const QImage src = to_rgb888(img);
    const int w = src.width(), h = src.height();
    QImage out(h, w, QImage::Format_RGB888);
    // Source pixel (x, y) lands at (y, w - 1 - x).
    for (int x = 0; x < w; ++x) {
        uchar* dst = out.scanLine(w - 1 - x);
        for (int y = 0; y < h; ++y) std::memcpy(dst + size_t(y) * 3, src.constScanLine(y) + size_t(x) * 3, 3);
    }
    return out;
}

QImage turn_right(const QImage& img) {
    const QImage src = to_rgb888(img);
    const int w = src.width(), h = src.height();
    QImage out(h, w, QImage::Format_RGB888);
    // Source pixel (x, y) lands at (h - 1 - y, x).
    for (int x = 0; x < w; ++x) {
        uchar* dst = out.scanLine(x);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + size_t(h - 1 - y) * 3, src.constScanLine(y) + size_t(x) * 3, 3);
    }
    return out;
}

QImage to_grey_rgb(const QImage& img) {
    const QImage src = to_rgb888(img);
    QImage out(src.size(), QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y) {
        const uchar* s = src.constScanLine(y);
        uchar* d = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x, s += 3, d += 3) {
            // BT.601 in fixed point: 0.299, 0.587, 0.114 scaled by 2^16, rounded.
            const uchar g = uchar((s[0] * 19595 + s[1] * 38470 + s[2] * 7471 + 32768) >> 16);
            d[0] = d[1] = d[2] = g;
        }
    }
    return out;
}

}  // namespace plenvor

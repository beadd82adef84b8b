#include "quad_warp.h"

#include "core/image_alloc.h"

#include <cstring>

#include "image_ops.h"
#include "rotate.h"

namespace plenvor {

namespace {

// Walks the output rows and hands each pixel's source position to `put`. Within a row the
// bilinear map is linear in u: P = L + u (R - L), where L and R run down the left (tl..bl) and
// right (tr..br) edges. So each pixel costs one multiply-add per axis, instead of evaluating
// the four-term sum with a division.
template <typename Put>
QImage warp_rows(const WarpQuad& q, int out_w, int out_h, Put put) {
    QImage out = new_rgb_image(out_w, out_h, "裁剪证件图片");
    const double inv_w = 1.0 / out_w, inv_h = 1.0 / out_h;
    for (int y = 0; y < out_h; ++y) {
        const double v = (y + 0.5) * inv_h;
        const double lx = (1 - v) * q.tl.x() + v * q.bl.x(), ly = (1 - v) * q.tl.y() + v * q.bl.y();
        const double rx = (1 - v) * q.tr.x() + v * q.br.x(), ry = (1 - v) * q.tr.y() + v * q.br.y();
        const double dx = (rx - lx) * inv_w, dy = (ry - ly) * inv_w;
        uchar* d = out.scanLine(y);
        for (int x = 0; x < out_w; ++x, d += 3) put(d, lx + (x + 0.5) * dx, ly + (x + 0.5) * dy);
    }
    return out;
}

constexpr uchar kBlack[3] = {0, 0, 0};
constexpr uchar kWhite[3] = {255, 255, 255};

}  // namespace

QImage warp_quad(const QImage& img, const WarpQuad& q, int out_w, int out_h) {
    const QImage src = to_rgb888(img);
    const int sw = src.width(), sh = src.height();
    return warp_rows(q, out_w, out_h, [&](uchar* d, double fx, double fy) {
        // Compared as doubles first: for non-negative values truncation is the floor, and
        // nothing out of int range is ever converted.
        if (fx >= 0 && fy >= 0 && fx < sw && fy < sh) {
            const int sx = static_cast<int>(fx), sy = static_cast<int>(fy);
            std::memcpy(d, src.constScanLine(sy) + size_t(sx) * 3, 3);
        } else {
            std::memcpy(d, kBlack, 3);
        }
    });
}

QImage warp_quad_turned(const QImage& img, int degrees, const WarpQuad& q, int out_w, int out_h) {
    const QImage src = to_rgb888(img);
    const CwTurnMap turn(src.size(), degrees);
    const int tw = turn.turned_size().width(), th = turn.turned_size().height();
    return warp_rows(q, out_w, out_h, [&](uchar* d, double fx, double fy) {
        int sx = 0, sy = 0;
        if (!(fx >= 0 && fy >= 0 && fx < tw && fy < th))
            std::memcpy(d, kBlack, 3);  // outside the turned image
        else if (turn.source_pixel(static_cast<int>(fx), static_cast<int>(fy), &sx, &sy))
            std::memcpy(d, src.constScanLine(sy) + size_t(sx) * 3, 3);
        else
            std::memcpy(d, kWhite, 3);  // the turned image's white corners
    });
}

}  // namespace plenvor

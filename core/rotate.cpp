#include "rotate.h"

#include "core/image_alloc.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "image_ops.h"

namespace plenvor {
namespace {

// Output-to-source mapping: source = (a x + b y + c, d x + e y + f) for an output position.
struct Affine {
    double a, b, c, d, e, f;
    double x(double px, double py) const { return a * px + b * py + c; }
    double y(double px, double py) const { return d * px + e * py + f; }
};

// Sines and cosines rounded to 15 decimals, so that quarter angles give exact 0 and 1 and the
// enlarged size does not pick up a pixel from a rounding residue like 1e-17.
double round15(double v) { return std::round(v * 1e15) / 1e15; }

// Linear part of a counter-clockwise turn by `degrees` on screen (y pointing down), as an
// output-to-source mapping.
Affine ccw_linear(double degrees) {
    const double r = -degrees * std::numbers::pi / 180.0;
    const double cs = round15(std::cos(r)), sn = round15(std::sin(r));
    return {cs, sn, 0.0, -sn, cs, 0.0};
}

// Fills `out` by nearest-pixel sampling of `src` through `m`, at pixel centres. Both images
// have `bpp` bytes per pixel; positions outside the source get `fill`. The pixel size is a
// template argument so that each copy compiles to a few plain moves.
template <int bpp>
void sample_nearest(const QImage& src, QImage& out, const Affine& m, const uchar* fill) {
    const int sw = src.width(), sh = src.height();
    const int ow = out.width(), oh = out.height();
    const uchar* const bits = src.constBits();
    const qsizetype stride = src.bytesPerLine();
    for (int y = 0; y < oh; ++y) {
        uchar* d = out.scanLine(y);
        const double yc = y + 0.5;
        const double xr = m.b * yc + m.c, yr = m.e * yc + m.f;
        for (int x = 0; x < ow; ++x, d += bpp) {
            const double xc = x + 0.5;
            const double fx = m.a * xc + xr, fy = m.d * xc + yr;
            // Negative positions are outside; truncation of the rest is the floor.
            // Compared as doubles: for non-negative values truncation is the floor, and nothing
            // out of int range is ever converted.
            if (fx >= 0 && fy >= 0 && fx < sw && fy < sh) {
                const int sx = static_cast<int>(fx), sy = static_cast<int>(fy);
                std::memcpy(d, bits + sy * stride + qsizetype(sx) * bpp, bpp);
            } else {
                std::memcpy(d, fill, bpp);
            }
        }
    }
}

Affine about_point(Affine m, double cx, double cy) {
    m.c = m.x(-cx, -cy) + cx;
    m.f = m.y(-cx, -cy) + cy;
    return m;
}

// The clockwise turn of a w x h image about its centre, and the size of the enlarged canvas:
// ceil(max) - floor(min) of the turned corners on each axis.
Affine cw_turn(int w, int h, int deg, int* nw, int* nh) {
    Affine m = about_point(ccw_linear(-deg), w / 2.0, h / 2.0);
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (const auto& [px, py] : {std::pair{0, 0}, {w, 0}, {w, h}, {0, h}}) {
        xmin = std::min(xmin, m.x(px, py));
        xmax = std::max(xmax, m.x(px, py));
        ymin = std::min(ymin, m.y(px, py));
        ymax = std::max(ymax, m.y(px, py));
    }
    *nw = static_cast<int>(std::ceil(xmax) - std::floor(xmin));
    *nh = static_cast<int>(std::ceil(ymax) - std::floor(ymin));
    return m;
}

}  // namespace

QSize rotated_cw_size(QSize size, int degrees) {
    const int deg = ((degrees % 360) + 360) % 360;
    if (deg == 0 || deg == 180) return size;
    if (deg == 90 || deg == 270) return size.transposed();
    int nw = 0, nh = 0;
    cw_turn(size.width(), size.height(), deg, &nw, &nh);
    return {nw, nh};
}

CwTurnMap::CwTurnMap(QSize source, int degrees)
    : w_(source.width()), h_(source.height()), deg_(((degrees % 360) + 360) % 360) {
    turned_ = rotated_cw_size(source, deg_);
    if (deg_ % 90 == 0) return;
    int nw = 0, nh = 0;
    const Affine m = cw_turn(w_, h_, deg_, &nw, &nh);
    const double tx = -(nw - w_) / 2.0, ty = -(nh - h_) / 2.0;
    a_ = m.a, b_ = m.b, c_ = m.x(tx, ty), d_ = m.d, e_ = m.e, f_ = m.y(tx, ty);
}

bool CwTurnMap::source_pixel(int x, int y, int* sx, int* sy) const {
    switch (deg_) {  // the exact quarter turns of turn_right, mirrored() and turn_left
        case 0:
            *sx = x, *sy = y;
            return true;
        case 90:
            *sx = y, *sy = h_ - 1 - x;
            return true;
        case 180:
            *sx = w_ - 1 - x, *sy = h_ - 1 - y;
            return true;
        case 270:
            *sx = w_ - 1 - y, *sy = x;
            return true;
    }
    // The same operations in the same order as sample_nearest, so the results match bit for
    // bit.
    const double xc = x + 0.5, yc = y + 0.5;
    const double fx = a_ * xc + (b_ * yc + c_), fy = d_ * xc + (e_ * yc + f_);
    if (!(fx >= 0 && fy >= 0 && fx < w_ && fy < h_)) return false;
    *sx = static_cast<int>(fx), *sy = static_cast<int>(fy);
    return true;
}

QImage rotate_cw_expand(const QImage& img, int degrees) {
    const int deg = ((degrees % 360) + 360) % 360;
    if (deg == 0) return img;
    const QImage src = to_rgb888(img);
    if (deg == 90) return turn_right(src);
    if (deg == 270) return turn_left(src);
    if (deg == 180)
        return qt_image_result(src.size(), "旋转图片", [&] { return src.mirrored(true, true); });

    const int w = src.width(), h = src.height();
    int nw = 0, nh = 0;
    Affine m = cw_turn(w, h, deg, &nw, &nh);
    // Shift so that the turned image sits centred in the enlarged canvas.
    const double tx = -(nw - w) / 2.0, ty = -(nh - h) / 2.0;
    const double c = m.x(tx, ty), f = m.y(tx, ty);
    m.c = c;
    m.f = f;

    QImage out = new_rgb_image(nw, nh, "旋转图片");
    const uchar white[3] = {255, 255, 255};
    sample_nearest<3>(src, out, m, white);
    return out;
}

QImage rotate_ccw_about(const QImage& img, double degrees, double cx, double cy) {
    const QImage src = qt_image_result(img.size(), "旋转图片",
                                       [&] { return img.convertToFormat(QImage::Format_ARGB32); });
    QImage out = new_image(src.width(), src.height(), QImage::Format_ARGB32, "旋转图片");
    const uchar clear[4] = {0, 0, 0, 0};
    sample_nearest<4>(src, out, about_point(ccw_linear(degrees), cx, cy), clear);
    return out;
}

QImage rotate_mask_ccw_about(const QImage& mask, double degrees, double cx, double cy) {
    QImage out = new_image(mask.width(), mask.height(), mask.format(), "旋转图片");
    const uchar zero[1] = {0};
    sample_nearest<1>(mask, out, about_point(ccw_linear(degrees), cx, cy), zero);
    return out;
}

}  // namespace plenvor

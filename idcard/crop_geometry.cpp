#include "idcard/crop_geometry.h"

#include <algorithm>
#include <cmath>

namespace plenvor::idcard {

QSize usable_canvas(QSize reported) {
    const Size s = plenvor::usable_canvas({reported.width(), reported.height()});
    return {s.w, s.h};
}

double frame_scale(QSize canvas, SizeMm crop) {
    return std::min((canvas.width() - 2 * kFrameMargin) / crop.w,
                    (canvas.height() - 2 * kFrameMargin) / crop.h);
}

DisplayMap display_map(QSize image, QSize canvas, SizeMm crop) {
    const Fit fit =
        fit_rect({image.width(), image.height()}, {canvas.width(), canvas.height()}, true);
    return {fit.scale, QPoint(fit.offset.x, fit.offset.y), fit.size.w, fit.size.h,
            frame_scale(canvas, crop)};
}

QRect reference_frame(QSize canvas, double mm_to_px, SizeMm nominal) {
    const int fw = static_cast<int>(nominal.w * mm_to_px);
    const int fh = static_cast<int>(nominal.h * mm_to_px);
    const int cx = canvas.width() / 2, cy = canvas.height() / 2;
    return QRect(cx - fw / 2, cy - fh / 2, fw, fh);
}

CroppedLayout cropped_layout(QSize canvas, SizeMm crop) {
    const double mm_to_px = frame_scale(canvas, crop);
    const int dw = static_cast<int>(crop.w * mm_to_px);
    const int dh = static_cast<int>(crop.h * mm_to_px);
    return {QRect((canvas.width() - dw) / 2, (canvas.height() - dh) / 2, dw, dh),
            std::max(16, dw / 8)};
}

CornerQuad default_corners(const DisplayMap& m) {
    const double inset = kCornerInsetMm * m.mm_to_px;
    const double l = m.o.x() + inset, r = m.o.x() + m.w - inset;
    const double t = m.o.y() + inset, b = m.o.y() + m.h - inset;
    return {{l, t}, {r, t}, {l, b}, {r, b}};
}

QPointF carry_over(QPointF p, const DisplayMap& from, const DisplayMap& to) {
    // Kept bit for bit when nothing moves (a new frame scale only): corners compared for
    // equality stay equal to themselves.
    if (from.o == to.o && from.s == to.s) return p;
    const QPointF on_image = (p - QPointF(from.o)) / from.s;
    return QPointF(to.o) + on_image * to.s;
}

CornerQuad carry_over(const CornerQuad& q, const DisplayMap& from, const DisplayMap& to) {
    return {carry_over(q.tl, from, to), carry_over(q.tr, from, to), carry_over(q.bl, from, to),
            carry_over(q.br, from, to)};
}

QPointF clamp_to_display(QPointF p, const DisplayMap& m) {
    return {std::max<double>(m.o.x(), std::min<double>(p.x(), m.o.x() + m.w)),
            std::max<double>(m.o.y(), std::min<double>(p.y(), m.o.y() + m.h))};
}

std::optional<Corner> hit_corner(const CornerQuad& quad, QPointF p) {
    std::optional<Corner> hit;
    double best = kHitRadius;
    for (Corner c : kCorners) {
        const QPointF d = quad.at(c) - p;
        const double dist = std::hypot(d.x(), d.y());
        if (dist <= best) {  // "<=": of equal distances the later corner wins
            best = dist;
            hit = c;
        }
    }
    return hit;
}

std::optional<Direction> direction_from_name(const QString& name) {
    if (name == QLatin1String("left")) return Direction::left;
    if (name == QLatin1String("up")) return Direction::up;
    if (name == QLatin1String("down")) return Direction::down;
    if (name == QLatin1String("right")) return Direction::right;
    return std::nullopt;
}

CornerQuad step_corner(const CornerQuad& quad, Corner c, Direction dir, const DisplayMap& m) {
    const double step = kStepMm * m.mm_to_px;
    QPointF p = quad.at(c);
    switch (dir) {
        case Direction::left:
            p.rx() -= step;
            break;
        case Direction::right:
            p.rx() += step;
            break;
        case Direction::up:
            p.ry() -= step;
            break;
        case Direction::down:
            p.ry() += step;
            break;
    }
    return quad.with(c, clamp_to_display(p, m));
}

QPoint limit_to_source(double x, double y, QSize source) {
    // Limited before the conversion, so that no value outside int range is ever converted.
    const double lx = std::clamp(std::trunc(x), 0.0, double(source.width()));
    const double ly = std::clamp(std::trunc(y), 0.0, double(source.height()));
    return {static_cast<int>(lx), static_cast<int>(ly)};
}

QPoint c2i(QPointF canvas, const DisplayMap& m, QSize source) {
    return limit_to_source((canvas.x() - m.o.x()) / m.s, (canvas.y() - m.o.y()) / m.s, source);
}

SourceQuad c2i(const CornerQuad& q, const DisplayMap& m, QSize source) {
    return {c2i(q.tl, m, source), c2i(q.tr, m, source), c2i(q.bl, m, source), c2i(q.br, m, source)};
}

WarpQuad to_warp_quad(const SourceQuad& q) {
    return {QPointF(q.tl), QPointF(q.bl), QPointF(q.br), QPointF(q.tr)};
}

bool crop_too_small(const SourceQuad& q) {
    const int across = std::max(q.tr.x(), q.br.x()) - std::min(q.tl.x(), q.bl.x());
    const int down = std::max(q.bl.y(), q.br.y()) - std::min(q.tl.y(), q.tr.y());
    return across < 10 || down < 10;
}

}  // namespace plenvor::idcard

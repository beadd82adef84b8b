#include "idcard/crop_around.h"

#include <cmath>
#include <optional>

namespace plenvor::idcard {

namespace {

// The perspective map of the unit square onto a quadrilateral: (0, 0) -> tl, (1, 0) -> tr,
// (1, 1) -> br, (0, 1) -> bl; Heckbert's closed form.
struct SquareToQuad {
    double a, b, c, d, e, f, g, h;

    static std::optional<SquareToQuad> of(const SourceQuadF& q) {
        const QPointF p0 = q.tl, p1 = q.tr, p2 = q.br, p3 = q.bl;
        const double sx = p0.x() - p1.x() + p2.x() - p3.x();
        const double sy = p0.y() - p1.y() + p2.y() - p3.y();
        const double dx1 = p1.x() - p2.x(), dx2 = p3.x() - p2.x();
        const double dy1 = p1.y() - p2.y(), dy2 = p3.y() - p2.y();
        const double det = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(det) < 1e-12) return std::nullopt;
        const double g = (sx * dy2 - dx2 * sy) / det;
        const double h = (dx1 * sy - sx * dy1) / det;
        return SquareToQuad{p1.x() - p0.x() + g * p1.x(),
                            p3.x() - p0.x() + h * p3.x(),
                            p0.x(),
                            p1.y() - p0.y() + g * p1.y(),
                            p3.y() - p0.y() + h * p3.y(),
                            p0.y(),
                            g,
                            h};
    }
    // Nothing past the horizon, where the denominator changes sign.
    std::optional<QPointF> at(double u, double v) const {
        const double w = g * u + h * v + 1;
        if (!(w > 1e-9)) return std::nullopt;
        return QPointF((a * u + b * v + c) / w, (d * u + e * v + f) / w);
    }
};

QPointF bilinear(const SourceQuadF& q, double u, double v) {
    return (1 - u) * (1 - v) * q.tl + u * (1 - v) * q.tr + (1 - u) * v * q.bl + u * v * q.br;
}

}  // namespace

SourceQuadF crop_corners_around(const SourceQuadF& doc, SizeMm nominal, SizeMm crop) {
    if (nominal == crop || !(nominal.w > 0) || !(nominal.h > 0)) return doc;
    // The crop rectangle in units of the document's sides, the document spanning 0..1.
    const double mu = (crop.w - nominal.w) / 2 / nominal.w;
    const double mv = (crop.h - nominal.h) / 2 / nominal.h;
    const double u0 = -mu, u1 = 1 + mu, v0 = -mv, v1 = 1 + mv;
    if (const std::optional<SquareToQuad> m = SquareToQuad::of(doc)) {
        const auto tl = m->at(u0, v0), tr = m->at(u1, v0), bl = m->at(u0, v1), br = m->at(u1, v1);
        if (tl && tr && bl && br) return {*tl, *tr, *bl, *br};
    }
    return {bilinear(doc, u0, v0), bilinear(doc, u1, v0), bilinear(doc, u0, v1),
            bilinear(doc, u1, v1)};
}

SourceQuadF crop_corners_around(const SourceQuadF& doc, const DocType& type) {
    if (type.type == CUSTOM_TYPE) return doc;
    return crop_corners_around(doc, type.nominal_dims(), type.crop_dims());
}

CornerQuad to_canvas(const SourceQuadF& q, const DisplayMap& map) {
    auto c = [&](QPointF p) { return clamp_to_display(QPointF(map.o) + map.s * p, map); };
    return {c(q.tl), c(q.tr), c(q.bl), c(q.br)};
}

SourceQuad to_source_quad(const SourceQuadF& q, QSize source) {
    auto s = [&](QPointF p) { return limit_to_source(p.x(), p.y(), source); };
    return {s(q.tl), s(q.tr), s(q.bl), s(q.br)};
}

}  // namespace plenvor::idcard

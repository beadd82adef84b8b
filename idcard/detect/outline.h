#pragma once
// Outlines as the detector handles them: four corners in ring order, in continuous pixels of
// whichever image is being searched. Internal to the detector; OpenCV types are fine here.
#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/core/types.hpp>
#include <optional>
#include <utility>

namespace plenvor::idcard::detect {

using Pt = cv::Point2d;
// Corners in ring order tl, tr, br, bl: clockwise on screen (y down), positive ring_area().
using Ring = std::array<Pt, 4>;

struct Line {
    Pt p, d;  // a point and the unit direction
};

inline double len(Pt a) { return std::hypot(a.x, a.y); }

inline double distance_to(const Line& l, Pt p) {
    const Pt w = p - l.p;
    return std::fabs(w.x * l.d.y - w.y * l.d.x);
}

// Where two lines cross; nothing for parallel ones.
inline std::optional<Pt> meet(const Line& a, const Line& b) {
    const double det = a.d.x * b.d.y - a.d.y * b.d.x;
    if (std::fabs(det) < 1e-9) return std::nullopt;
    const Pt w = b.p - a.p;
    return a.p + a.d * ((w.x * b.d.y - w.y * b.d.x) / det);
}

// Signed area: positive for a clockwise ring on screen.
inline double ring_area(const Ring& q) {
    double a = 0;
    for (int i = 0; i < 4; ++i) a += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return a / 2;
}

// Four corners in order around the outline, either way round, as a clockwise ring.
inline Ring clockwise(Ring r) {
    if (ring_area(r) < 0) std::swap(r[1], r[3]);
    return r;
}

// Whether every corner of `inner` lies inside the convex ring `outer`.
inline bool encloses(const Ring& outer, const Ring& inner) {
    for (const Pt& p : inner)
        for (int i = 0; i < 4; ++i) {
            const Pt a = outer[i], b = outer[(i + 1) % 4];
            if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
        }
    return true;
}

// Mean lengths of the two pairs of opposite sides: (tl-tr + br-bl) / 2, (tr-br + bl-tl) / 2.
inline std::pair<double, double> side_pairs(const Ring& q) {
    return {(len(q[1] - q[0]) + len(q[2] - q[3])) / 2, (len(q[2] - q[1]) + len(q[3] - q[0])) / 2};
}

// A document's outline seen at up to about 20 degrees off its normal: convex, no corner
// sharper than 55 degrees, and the aspect ratio `aspect` (width / height, either way round)
// stretched by at most 22 % by perspective.
inline bool plausible_shape(const Ring& q, double aspect) {
    constexpr double kMinCornerCos = 0.5736;  // cos 55 degrees
    constexpr double kAspectSlack = 1.22;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q[(i + 3) % 4] - q[i], b = q[(i + 1) % 4] - q[i];
        const double la = len(a), lb = len(b);
        if (la < 1e-9 || lb < 1e-9) return false;
        if (a.dot(b) / (la * lb) > kMinCornerCos) return false;
        if (a.x * b.y - a.y * b.x > 0) return false;  // turning the wrong way here
    }
    const auto [across, down] = side_pairs(q);
    const double seen = std::max(across, down) / std::min(across, down);
    const double want = aspect >= 1 ? aspect : 1 / aspect;
    return seen <= want * kAspectSlack && seen >= want / kAspectSlack;
}

}  // namespace plenvor::idcard::detect

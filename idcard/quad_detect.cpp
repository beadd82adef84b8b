#include "idcard/quad_detect.h"

#include <opencv2/imgproc.hpp>

#include "idcard/detect/candidates.h"
#include "idcard/detect/edge_fit.h"
#include "idcard/detect/enclosing.h"

namespace plenvor::idcard {

namespace {

using detect::Pt;
using detect::Ring;

constexpr int kMinImageSide = 32;
constexpr int kWorkLong = 1024;  // the reduced copy's long side is at most this
// Sides with fewer of their samples on the fitted line are not a document's edges.
constexpr double kMinSupport = 0.45;
// Weaker outlines count only around a stronger one.
constexpr double kMinFaintSupport = 0.4;

// The labelling described in the header: tl -> tr along the document's width, pointing as
// far right as it can; corners clamped to the image.
SourceQuadF label(const Ring& q, double aspect, QSizeF bounds) {
    const auto [first_pair, second_pair] = detect::side_pairs(q);
    const bool square = std::fabs(std::log(aspect)) < 0.05;  // either way round will do
    int start = 0;
    double best = -2;
    for (int k = 0; k < 4; ++k) {
        const bool wide = k % 2 == 0 ? first_pair >= second_pair : second_pair > first_pair;
        if (!square && wide != (aspect >= 1)) continue;
        const Pt d = q[(k + 1) % 4] - q[k];
        const double right = d.x / detect::len(d);
        if (right > best) best = right, start = k;
    }
    auto at = [&](int i) {
        const Pt p = q[(start + i) % 4];
        return QPointF(std::clamp(p.x, 0.0, bounds.width()), std::clamp(p.y, 0.0, bounds.height()));
    };
    return {at(0), at(1), at(3), at(2)};
}

bool same_outline(const Ring& a, const Ring& b, double tolerance) {
    for (int i = 0; i < 4; ++i)
        if (detect::len(a[i] - b[i]) > tolerance) return false;
    return true;
}

// False when `rough` is, within 4 px, an outline already in `tried`; else adds it.
bool first_try(std::vector<Ring>& tried, const Ring& rough) {
    if (std::any_of(tried.begin(), tried.end(),
                    [&](const Ring& t) { return same_outline(t, rough, 4); }))
        return false;
    tried.push_back(rough);
    return true;
}

// An outline of the reduced copy on the full image.
Ring scaled_by(Ring ring, int factor) {
    for (Pt& p : ring) p *= double(factor);
    return ring;
}

// The largest of `rings` (on the reduced copy) confirmed as an outline whose sides show only in
// pieces between the lines of a cloth, and taken by `wanted` (both on the full image: before the
// fit, the rough outline, after it, the fitted one).
template <class Inside, class Wanted>
std::optional<detect::FittedOutline> broken_sided(const cv::Mat& full, std::vector<Ring> rings,
                                                  int factor, double aspect, Inside inside,
                                                  Wanted wanted) {
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) {
        return detect::ring_area(a) > detect::ring_area(b);
    });
    std::vector<Ring> tried;
    for (const Ring& rough : rings) {
        if (!first_try(tried, rough)) continue;
        const Ring scaled = scaled_by(rough, factor);
        if (!wanted(scaled)) continue;
        std::optional<detect::FittedOutline> f = detect::fit_broken_outline(full, scaled, factor);
        if (f && detect::plausible_shape(f->ring, aspect) &&
            std::all_of(f->ring.begin(), f->ring.end(), inside) && wanted(f->ring))
            return f;
    }
    return std::nullopt;
}

}  // namespace

SizeMm detection_size(const DocType& type) {
    return type.type == CUSTOM_TYPE ? type.crop_dims() : type.nominal_dims();
}

std::optional<SourceQuadF> detect_document_quad(const QImage& image, SizeMm doc) {
    if (image.isNull() || !(doc.w > 0) || !(doc.h > 0)) return std::nullopt;
    if (image.width() < kMinImageSide || image.height() < kMinImageSide) return std::nullopt;
    const QImage rgb = image.format() == QImage::Format_RGB888
                           ? image
                           : image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat full(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    const double aspect = doc.w / doc.h;

    // Halvings, each dropping an odd last row and column: OpenCV averages 2 x 2 blocks on a
    // fast path (a quarter of the time of one reduction by 4), and the way back is an exact
    // multiplication.
    int factor = 1;
    cv::Mat small = full;
    while (std::max(small.cols, small.rows) > kWorkLong && std::min(small.cols, small.rows) >= 16) {
        const cv::Size half(small.cols / 2, small.rows / 2);
        cv::Mat next;
        cv::resize(small(cv::Rect(0, 0, half.width * 2, half.height * 2)), next, half, 0, 0,
                   cv::INTER_AREA);
        small = next;
        factor *= 2;
    }

    // Largest first: an outline smaller than the score already reached cannot win, since the
    // score is the outline's size weighted by how well its sides sit on edges.
    std::vector<Ring> broken;  // outlines whose sides show only between a cloth's stripes
    std::vector<Ring> rings = detect::candidate_outlines(small, aspect, &broken);
    // Halved once more, fine texture (grain, weave, small checks) averages out and a faint
    // edge stands out of the noise: outlines found there join the others.
    if (std::min(small.cols, small.rows) >= 2 * kMinImageSide) {
        cv::Mat coarse;
        cv::resize(small(cv::Rect(0, 0, small.cols / 2 * 2, small.rows / 2 * 2)), coarse,
                   cv::Size(small.cols / 2, small.rows / 2), 0, 0, cv::INTER_AREA);
        std::vector<Ring> coarse_broken;
        for (Ring r : detect::candidate_outlines(coarse, aspect, &coarse_broken)) {
            for (Pt& p : r) p *= 2.0;
            rings.push_back(r);
        }
        for (Ring r : coarse_broken) {
            for (Pt& p : r) p *= 2.0;
            broken.push_back(r);
        }
    }
    std::stable_sort(rings.begin(), rings.end(), [](const Ring& a, const Ring& b) {
        return detect::ring_area(a) > detect::ring_area(b);
    });
    // Where the photo cuts an outline, its edges cannot be seen to end at the corners: a sheet
    // running out of the picture would pass for a document.
    const double border = 0.01 * std::min(full.cols, full.rows);
    auto inside = [&](Pt p) {
        return p.x >= border && p.y >= border && p.x <= full.cols - border &&
               p.y <= full.rows - border;
    };
    auto acceptable = [&](const Ring& r) {
        return detect::plausible_shape(r, aspect) && std::all_of(r.begin(), r.end(), inside);
    };
    std::optional<detect::FittedOutline> best;
    double best_score = 0;
    std::vector<Ring> tried;
    std::vector<detect::FittedOutline> around;  // every fitted outline, weak ones too
    for (const Ring& rough : rings) {
        if (1.1 * factor * std::sqrt(detect::ring_area(rough)) < best_score) break;
        if (!first_try(tried, rough)) continue;
        const Ring scaled = scaled_by(rough, factor);
        const std::optional<detect::FittedOutline> f =
            detect::fit_outline(full, scaled, factor, true, kMinFaintSupport, acceptable);
        if (!f) continue;
        around.push_back(*f);
        if (f->support < kMinSupport) continue;
        const double score = f->support * f->support * std::sqrt(detect::ring_area(f->ring));
        if (score > best_score) best_score = score, best = f;
    }
    // Nothing whole: on a cloth, the card may be of the colour of some of its stripes.
    if (!best)
        best = broken_sided(full, broken, factor, aspect, inside, [](const Ring&) { return true; });
    if (!best) return std::nullopt;
    // A card's portrait, or the frame of a form, is an outline of about the right shape inside
    // the document: where the document's own edge shows only in part (a light card on white
    // paper, a card on checks of its own colour), the outline around the one found wins.
    for (bool grew = true; grew;) {
        grew = false;
        for (const detect::FittedOutline& f : around)
            if (detect::ring_area(f.ring) > detect::ring_area(best->ring) * 1.5 &&
                detect::encloses(f.ring, best->ring)) {
                best = f;
                grew = true;
            }
    }
    // On a cloth of its colour, a card's own outline shows only in pieces: what was found may
    // be its portrait, and the card's outline is around it.
    if (!broken.empty()) {
        const Ring inner = best->ring;
        const Pt centre = (inner[0] + inner[1] + inner[2] + inner[3]) / 4;
        const Ring middle{centre, centre, centre, centre};
        auto around_inner = [&](const Ring& r) {
            return detect::ring_area(r) > detect::ring_area(inner) * 1.5 &&
                   detect::encloses(r, middle);
        };
        if (std::optional<detect::FittedOutline> g =
                broken_sided(full, broken, factor, aspect, inside, around_inner);
            g && detect::encloses(g->ring, inner))
            best = g;
    }
    // Where none of them was fitted (its edge broken by stripes, its outline never proposed),
    // the document's outline is looked for around the one found.
    if (std::optional<detect::FittedOutline> e =
            detect::enclosing_outline(full, small, factor, best->ring, aspect, kMinFaintSupport))
        best = e;
    // The outline with one side on a line beside the document's edge, or on its print, may
    // beat the true one when that edge is faint: another outline found with the true side wins
    // where the colours either side of the two sides tell which is the edge.
    if (std::optional<detect::FittedOutline> s =
            detect::side_by_colour(full, *best, around, aspect, kMinSupport))
        best = s;
    // A faint edge beside a line of the desk (a form's rule by a dark card, a stripe) may have
    // lost a side to that line: the side goes back onto the document's edge.
    if (std::optional<detect::FittedOutline> t =
            detect::tightened(full, *best, factor, kMinSupport))
        best = t;
    return label(best->ring, aspect, QSizeF(full.cols, full.rows));
}

std::optional<SourceQuadF> detect_document_quad(const QImage& image, const DocType& type) {
    return detect_document_quad(image, detection_size(type));
}

}  // namespace plenvor::idcard

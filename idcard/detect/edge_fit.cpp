#include "idcard/detect/edge_fit.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace plenvor::idcard::detect {

namespace {

// The colour at a continuous position, bilinear between pixel centres, edges repeated.
cv::Vec3f sample(const cv::Mat& img, double x, double y) {
    x = std::clamp(x - 0.5, 0.0, img.cols - 1.001);
    y = std::clamp(y - 0.5, 0.0, img.rows - 1.001);
    const int x0 = int(x), y0 = int(y);
    const float fx = float(x - x0), fy = float(y - y0);
    const uchar* r0 = img.ptr<uchar>(y0) + 3 * x0;
    const uchar* r1 = img.ptr<uchar>(std::min(y0 + 1, img.rows - 1)) + 3 * x0;
    const int dx = x0 + 1 < img.cols ? 3 : 0;
    cv::Vec3f v;
    for (int c = 0; c < 3; ++c)
        v[c] = (1 - fy) * ((1 - fx) * r0[c] + fx * r0[c + dx]) +
               fy * ((1 - fx) * r1[c] + fx * r1[c + dx]);
    return v;
}

// Below this share of its step carried on beyond it, an edge point is one side of a line; below
// the second, clearly so.
constexpr double kLineSide = 0.3;
constexpr double kClearlyLineSide = 0.15;

struct EdgePoints {
    std::vector<Pt> points;
    std::vector<double> contrasts;  // the colour step at each point
    // The colour step well beyond either side of each point, as a share of its own: about 0
    // for one side of a line, about 1 for an edge.
    std::vector<double> beyond;
    std::vector<cv::Vec3f> steps;  // the colour step's direction at each point, unit length
    int samples = 0;               // taken, with or without a point
};

// Edge points across the stretch from a + t0 (b - a) to a + t1 (b - a), searched up to `reach`
// pixels either side of it, one sample about every `spacing` pixels. At each sample the
// profile across the stretch is read in colour and projected onto that sample's own
// inside-to-outside colour difference, since the desk beside one side may change colour; the
// edge is the profile's steepest rise, to a fraction of a pixel. Either side may be the
// brighter one.
// A step that is one side of a line (a ruled or printed line, as opposed to the edge of a
// thing) is marked: the colours well beyond it either side are the same.
EdgePoints edge_points(const cv::Mat& img, Pt a, Pt b, double t0, double t1, double reach,
                       double spacing, int max_samples = 64) {
    EdgePoints out;
    const double length = len(b - a) * (t1 - t0);
    if (length < 4) return out;
    const Pt t = (b - a) / len(b - a);
    const Pt n(t.y, -t.x);
    out.samples = std::clamp(int(length / spacing), 8, max_samples);
    const int steps = std::max(3, int(std::ceil(reach)));
    const int width = 2 * steps + 1, end = steps / 2 + 1;
    // The step is measured over a few pixels, so that a card's thin rim or a sharp grain line
    // beside the edge does not split it in two.
    const int span = std::clamp(int(spacing / 2), 1, steps / 2);
    const double along = std::max(1.0, spacing / 3);  // averaging along the edge against noise
    std::vector<cv::Vec3f> row(width);
    std::vector<double> q(width);
    for (int s = 0; s < out.samples; ++s) {
        const Pt c = a + (b - a) * (t0 + (t1 - t0) * (s + 0.5) / out.samples);
        cv::Vec3f inside(0, 0, 0), outside(0, 0, 0);
        for (int k = 0; k < width; ++k) {
            const Pt p = c + n * double(k - steps);
            row[k] = (sample(img, p.x, p.y) + sample(img, p.x - t.x * along, p.y - t.y * along) +
                      sample(img, p.x + t.x * along, p.y + t.y * along)) *
                     (1.f / 3);
            if (k < end) inside += row[k];
            if (k >= width - end) outside += row[k];
        }
        cv::Vec3f across = (outside - inside) * (1.f / end);
        const double contrast = cv::norm(across);
        if (contrast < 4) continue;  // JPEG noise and flat colour
        across *= float(1 / contrast);
        for (int k = 0; k < width; ++k) q[k] = row[k].dot(across);
        int best = -1;
        double best_g = 0;
        for (int k = span; k + span < width; ++k) {
            const double g = q[k + span] - q[k - span];
            if (g > best_g) best_g = g, best = k;
        }
        if (best < 0 || best_g < 0.25 * contrast) continue;
        double off = best;
        if (best > span && best + span + 1 < width) {
            const double gm = q[best - 1 + span] - q[best - 1 - span];
            const double gp = q[best + 1 + span] - q[best + 1 - span];
            const double den = gm - 2 * best_g + gp;
            if (den < 0) off += std::clamp(0.5 * (gm - gp) / den, -0.5, 0.5);
        }
        const Pt at = c + n * (off - steps);
        const Pt far = n * (3.0 * steps);
        const cv::Vec3f before = sample(img, at.x - far.x, at.y - far.y);
        const cv::Vec3f beyond = sample(img, at.x + far.x, at.y + far.y);
        out.beyond.push_back(std::fabs((beyond - before).dot(across)) / contrast);
        out.points.push_back(at);
        out.contrasts.push_back(contrast);
        out.steps.push_back(across);
    }
    return out;
}

// Share of the samples whose edge point lies on `l` with at least `min_contrast`; with
// `lines_too` false, sides of lines do not count.
double share_on(const Line& l, const EdgePoints& e, double tolerance, double min_contrast = 0,
                bool lines_too = true) {
    if (e.samples == 0) return 0;
    int on = 0;
    for (size_t i = 0; i < e.points.size(); ++i)
        on += distance_to(l, e.points[i]) <= tolerance && e.contrasts[i] >= min_contrast &&
              (lines_too || e.beyond[i] >= kLineSide);
    return double(on) / e.samples;
}

// Edge points whose colour steps, as unit vectors, average to less than this are texture.
constexpr double kSameStep = 0.7;

// Whether the edge points `e`, found past a side's end between `from` and `to`, carry the
// side's line `l` on: at least `min_contrast` strong, not sides of printed lines, and the line
// through them the same line, not one crossing it at a slight angle (a cloth's check nearly
// along the card's edge).
bool runs_on(const Line& l, const EdgePoints& e, Pt from, Pt to, double tolerance,
             double min_contrast) {
    if (share_on(l, e, tolerance, min_contrast, false) <= 0.4) return false;
    std::vector<cv::Point2f> near;
    cv::Vec3f step_sum(0, 0, 0);
    int on = 0;
    for (size_t i = 0; i < e.points.size(); ++i) {
        if (e.contrasts[i] < min_contrast || e.beyond[i] < kLineSide) continue;
        const double d = distance_to(l, e.points[i]);
        if (d <= 2 * tolerance) near.emplace_back(float(e.points[i].x), float(e.points[i].y));
        if (d <= tolerance) step_sum += e.steps[i], ++on;
    }
    // An edge goes on with the same colour step all along; texture beside a faint side gives
    // steps of any sign that merely happen to lie near the line.
    if (cv::norm(step_sum) < kSameStep * on) return false;
    cv::Vec4f f;
    cv::fitLine(near, f, cv::DIST_HUBER, 0, 0.01, 0.01);
    const Line there{Pt(f[2], f[3]), Pt(f[0], f[1])};
    // The two lines stay together from one end of the stretch to the other, to within the
    // third of a degree that fitting over a long stretch may leave between them.
    return distance_to(there, from) <= tolerance &&
           distance_to(there, to) <= tolerance + 0.006 * len(to - from);
}

// A side with this share of its samples on its line is seen well enough.
constexpr double kWellSeen = 0.8;

struct SideFit {
    Line line;
    double support = 0;   // share of the samples on the fitted line
    double contrast = 0;  // median colour step across it
};

// The edge near side a -> b, away from the corners (and their rounding), fitted with a line
// robust to samples caught on print or texture.
std::optional<SideFit> fit_side(const cv::Mat& img, Pt a, Pt b, double reach, double spacing,
                                int max_samples) {
    EdgePoints e = edge_points(img, a, b, 0.1, 0.9, reach, spacing, max_samples);
    if (int(e.points.size()) < e.samples / 3 || e.points.size() < 4) return std::nullopt;
    // Mostly the side of a printed line: a form's frame or a table's rule, not a document.
    if (std::count_if(e.beyond.begin(), e.beyond.end(), [](double b) {
            return b < kClearlyLineSide;
        }) > 0.75 * double(e.points.size()))
        return std::nullopt;
    std::vector<cv::Point2f> points(e.points.begin(), e.points.end());
    cv::Vec4f l;
    cv::fitLine(points, l, cv::DIST_HUBER, 0, 0.01, 0.01);
    const Line line{Pt(l[2], l[3]), Pt(l[0], l[1])};
    const double support = share_on(line, e, std::max(2.0, spacing / 3));
    auto middle = e.contrasts.begin() + e.contrasts.size() / 2;
    std::nth_element(e.contrasts.begin(), middle, e.contrasts.end());
    return SideFit{line, support, *middle};
}

}  // namespace

std::optional<FittedOutline> fit_outline(const cv::Mat& full, const Ring& rough, double factor,
                                         bool look_wider, double min_support,
                                         const std::function<bool(const Ring&)>& acceptable,
                                         bool refuse_run_on) {
    FittedOutline out;
    Ring q = rough;
    std::array<Line, 4> lines;
    std::array<double, 4> contrast{};
    // The wide first pass only has to find the edge; the narrow second one places it. A side
    // the first pass hardly sees may have been placed on a line beside a faint edge (a ruled
    // line by a light card, a stripe by a dark one): it is looked for again further out.
    bool first = true;
    for (auto [reach, samples] : {std::pair(3 * factor + 3, 32), std::pair(factor + 2, 64)}) {
        out.support = 1;
        for (int i = 0; i < 4; ++i) {
            std::optional<SideFit> s = fit_side(full, q[i], q[(i + 1) % 4], reach, factor, samples);
            if (first && look_wider && (!s || s->support < kWellSeen)) {
                const std::optional<SideFit> wide =
                    fit_side(full, q[i], q[(i + 1) % 4], 3 * reach, factor, samples);
                if (wide && (!s || wide->support > s->support)) s = wide;
            }
            if (!s) return std::nullopt;
            lines[i] = s->line;
            contrast[i] = s->contrast;
            out.support = std::min(out.support, s->support);
        }
        for (int i = 0; i < 4; ++i) {
            const std::optional<Pt> c = meet(lines[(i + 3) % 4], lines[i]);
            if (!c) return std::nullopt;
            q[i] = *c;
        }
        first = false;
    }
    // The checks below cost more than the fit itself: not for an outline that cannot count.
    if (out.support < min_support || (acceptable && !acceptable(q))) return std::nullopt;

    // A document's edges end at its corners: an outline whose edge runs on past a corner, about
    // as strong as the edge itself, is where two longer lines cross (a sheet's edge, a table's,
    // a cloth's checks); a weaker line there is the grain or print of the desk beside a faint
    // card, a ruled or printed line there is print, and a line that parts from the side's within
    // that stretch only crosses it at a slight angle.
    // They also reach the corners: a portrait's frame inside a card gives lines that stop
    // short at both ends, and a printed line across a sheet makes sides that stop short where
    // it crosses them. An end or two may be hidden by a glare or a line beside them.
    const double tolerance = std::max(2.0, factor / 3);
    int short_ends = 0;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q[i], b = q[(i + 1) % 4];
        for (auto [from, to] : {std::pair(-0.22, -0.04), std::pair(1.04, 1.22)}) {
            if (!refuse_run_on) break;
            const EdgePoints e = edge_points(full, a, b, from, to, factor + 2, factor);
            if (runs_on(lines[i], e, a + (b - a) * from, a + (b - a) * to, tolerance,
                        0.75 * contrast[i]))
                return std::nullopt;
        }
        int short_here = 0;
        for (auto [from, to] : {std::pair(0.07, 0.15), std::pair(0.85, 0.93)}) {
            const EdgePoints e = edge_points(full, a, b, from, to, factor + 2, factor);
            short_here += share_on(lines[i], e, tolerance) < 0.3;
        }
        if (short_here == 2) return std::nullopt;
        short_ends += short_here;
    }
    if (short_ends > 2) return std::nullopt;
    out.ring = q;
    return out;
}

namespace {

// The median of each channel over the colours at `points`.
cv::Vec3f median_colour(const cv::Mat& img, const std::vector<Pt>& points) {
    std::array<std::vector<float>, 3> ch;
    for (const Pt& p : points) {
        const cv::Vec3f v = sample(img, p.x, p.y);
        for (int c = 0; c < 3; ++c) ch[c].push_back(v[c]);
    }
    cv::Vec3f m(0, 0, 0);
    for (int c = 0; c < 3; ++c) {
        if (ch[c].empty()) continue;
        auto mid = ch[c].begin() + ch[c].size() / 2;
        std::nth_element(ch[c].begin(), mid, ch[c].end());
        m[c] = *mid;
    }
    return m;
}

// Points along the stretch from a + t0 (b - a) to a + t1 (b - a), moved `in` pixels along `n`.
std::vector<Pt> along_stretch(Pt a, Pt b, double t0, double t1, Pt n, double in, int count = 24) {
    std::vector<Pt> out;
    for (int s = 0; s < count; ++s)
        out.push_back(a + (b - a) * (t0 + (t1 - t0) * (s + 0.5) / count) + n * in);
    return out;
}

// An outline's sides as its colour tests see them: each side's inward normal and how deep the
// outline is across it.
struct Sides {
    std::array<Pt, 4> in;
    std::array<double, 4> depth;
};

Sides sides_of(const Ring& q) {
    Sides s;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q[i], b = q[(i + 1) % 4];
        const Pt t = (b - a) / len(b - a);
        s.in[i] = Pt(-t.y, t.x);
        s.depth[i] = (len(q[(i + 2) % 4] - b) + len(q[(i + 3) % 4] - a)) / 2;
    }
    return s;
}

// The colour just inside each side (about a millimetre in on a card).
std::array<cv::Vec3f, 4> colours_within(const cv::Mat& full, const Ring& q, const Sides& s) {
    std::array<cv::Vec3f, 4> within;
    for (int i = 0; i < 4; ++i)
        within[i] = median_colour(
            full, along_stretch(q[i], q[(i + 1) % 4], 0.2, 0.8, s.in[i], 0.02 * s.depth[i]));
    return within;
}

// The document's own colour, as the three sides other than `side` see it just inside them.
cv::Vec3f colour_seen_by_others(const std::array<cv::Vec3f, 4>& within, int side) {
    cv::Vec3f card(0, 0, 0);
    for (int j = 1; j < 4; ++j) card += within[(side + j) % 4] * (1.f / 3);
    return card;
}

// Colours this far apart (8-bit RGB distance) are the same surface, or clearly not.
constexpr double kSameColour = 30;
constexpr double kOtherColour = 45;
// Nearer one colour than the other by this much (8-bit RGB distance).
constexpr double kClearer = 15;
// An outline with the right side is this much nearer the document's proportions (log of the
// ratio of its sides' ratio to the document's).
constexpr double kShapeGain = 0.03;

}  // namespace

std::optional<FittedOutline> tightened(const cv::Mat& full, const FittedOutline& f, double factor,
                                       double min_support) {
    const Ring& q = f.ring;
    const Sides sides = sides_of(q);
    const auto& [in, depth] = sides;
    const std::array<cv::Vec3f, 4> within = colours_within(full, q, sides);
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3f card = colour_seen_by_others(within, i);
        bool agree = true;
        for (int j = 1; j < 4; ++j)
            agree = agree && cv::norm(within[(i + j) % 4] - card) < kSameColour;
        // Something else inside this side: it lies on the desk, and the document's edge is
        // further in, where the colour turns to the document's.
        if (!agree || cv::norm(within[i] - card) < kOtherColour) continue;
        const Pt a = q[i], b = q[(i + 1) % 4];
        const Pt t = (b - a) / len(b - a);
        const double step = std::max(1.0, factor / 2);
        // A line drawn on the desk may have the document's colour: the edge is where that
        // colour goes on for a while.
        const int run = std::max(2, int(0.015 * depth[i] / step));
        std::vector<cv::Point2f> points;
        constexpr int kSamples = 48;
        for (int s = 0; s < kSamples; ++s) {
            const Pt c = a + (b - a) * (0.15 + 0.7 * (s + 0.5) / kSamples);
            int seen = 0;
            for (double d = 0.01 * depth[i]; d < 0.27 * depth[i]; d += step) {
                const Pt p = c + in[i] * d;
                const cv::Vec3f v =
                    (sample(full, p.x, p.y) + sample(full, p.x - t.x * step, p.y - t.y * step) +
                     sample(full, p.x + t.x * step, p.y + t.y * step)) *
                    (1.f / 3);
                seen = cv::norm(v - card) < cv::norm(v - within[i]) ? seen + 1 : 0;
                if (seen == run) {
                    const Pt at = p - in[i] * (step * (run - 1));
                    points.emplace_back(float(at.x), float(at.y));
                    break;
                }
            }
        }
        if (points.size() < kSamples / 2) continue;
        cv::Vec4f l;
        cv::fitLine(points, l, cv::DIST_HUBER, 0, 0.01, 0.01);
        const Line side{Pt(l[2], l[3]), Pt(l[0], l[1])};
        if (std::count_if(points.begin(), points.end(), [&](const cv::Point2f& p) {
                return distance_to(side, Pt(p.x, p.y)) <= std::max(3.0, factor);
            }) < kSamples / 2)
            continue;
        std::array<Line, 4> lines;
        for (int j = 0; j < 4; ++j) {
            const Pt d = q[(j + 1) % 4] - q[j];
            lines[j] = {q[j], d / len(d)};
        }
        lines[i] = side;
        Ring rough;
        bool met = true;
        for (int j = 0; j < 4 && met; ++j) {
            const std::optional<Pt> c = meet(lines[(j + 3) % 4], lines[j]);
            met = c.has_value();
            if (met) rough[j] = *c;
        }
        if (!met) continue;
        // Not looked for further out: that is where the line beside the edge was.
        const std::optional<FittedOutline> g = fit_outline(full, rough, factor, false, min_support);
        if (!g || g->support < min_support) continue;
        const Ring& r = g->ring;
        // The other two corners stay; the side moved within the band searched.
        if (len(r[(i + 2) % 4] - q[(i + 2) % 4]) > 0.02 * depth[i] ||
            len(r[(i + 3) % 4] - q[(i + 3) % 4]) > 0.02 * depth[i])
            continue;
        const Pt new_mid = (r[i] + r[(i + 1) % 4]) / 2;
        const double moved = distance_to(Line{a, t}, new_mid);
        if (moved < 0.02 * depth[i] || moved > 0.27 * depth[i] || (new_mid - a).dot(in[i]) < 0)
            continue;
        const Pt m0 = (a + r[i]) / 2, m1 = (b + r[(i + 1) % 4]) / 2;
        const cv::Vec3f strip = median_colour(full, along_stretch(m0, m1, 0.2, 0.8, Pt(0, 0), 0));
        const Pt tn = (r[(i + 1) % 4] - r[i]) / len(r[(i + 1) % 4] - r[i]);
        const Pt n_in(-tn.y, tn.x);
        // Between the two lies the desk: the strip has the colour found beyond the neighbouring
        // sides at its level, not the document's; inside the new side is the document.
        const Pt tm = (m1 - m0) / len(m1 - m0);
        std::vector<Pt> beyond =
            along_stretch(m0, m0 - tm * (0.06 * depth[i]), 0.3, 1, Pt(0, 0), 0, 8);
        for (const Pt& p : along_stretch(m1, m1 + tm * (0.06 * depth[i]), 0.3, 1, Pt(0, 0), 0, 8))
            beyond.push_back(p);
        const cv::Vec3f desk = median_colour(full, beyond);
        const cv::Vec3f inside = median_colour(
            full, along_stretch(r[i], r[(i + 1) % 4], 0.2, 0.8, n_in, 0.02 * depth[i]));
        if (cv::norm(strip - desk) < kSameColour && cv::norm(strip - card) > kOtherColour &&
            cv::norm(inside - card) < kSameColour)
            return g;
    }
    return std::nullopt;
}

namespace {

// A broken side needs this share of its samples on its line, and this share seen or explained
// by the desk beside it having the document's colour.
constexpr double kMinSeenBroken = 0.15;
constexpr double kMinExplained = 0.8;
// At least one side shows gaps over this share: otherwise the outline is an ordinary one.
constexpr double kMinGaps = 0.1;

// The colour at `p`, averaged with two neighbours `along` pixels either way along `t`.
cv::Vec3f colour_near(const cv::Mat& img, Pt p, Pt t, double along) {
    return (sample(img, p.x, p.y) + sample(img, p.x - t.x * along, p.y - t.y * along) +
            sample(img, p.x + t.x * along, p.y + t.y * along)) *
           (1.f / 3);
}

// The line through the points within `band` of `l`, or nothing when fewer than four are.
std::optional<Line> line_near(const Line& l, const std::vector<Pt>& points, double band) {
    std::vector<cv::Point2f> near;
    for (const Pt& p : points)
        if (distance_to(l, p) <= band) near.emplace_back(float(p.x), float(p.y));
    if (near.size() < 4) return std::nullopt;
    cv::Vec4f f;
    cv::fitLine(near, f, cv::DIST_L2, 0, 0.01, 0.01);
    return Line{Pt(f[2], f[3]), Pt(f[0], f[1])};
}

// Whether most of the colours a little inside `q` (`in` of its depth) are the same, as on a
// card, unlike a patch of a cloth; at least `share` of them.
bool one_colour_inside(const cv::Mat& img, const Ring& q, double in, double share) {
    std::vector<Pt> points;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q[i], b = q[(i + 1) % 4];
        const Pt t = (b - a) / len(b - a);
        const double depth = (len(q[(i + 2) % 4] - b) + len(q[(i + 3) % 4] - a)) / 2;
        for (const Pt& p : along_stretch(a, b, 0.1, 0.9, Pt(-t.y, t.x), in * depth, 16))
            points.push_back(p);
    }
    const cv::Vec3f middle = median_colour(img, points);
    const auto alike = std::count_if(points.begin(), points.end(), [&](const Pt& p) {
        return cv::norm(sample(img, p.x, p.y) - middle) < kSameColour;
    });
    return double(alike) >= share * double(points.size());
}

// Before any edge is looked for, the rough outline must hold one colour this often: a card's
// print lowers it, a cloth's pattern much more.
constexpr double kRoughOneColour = 0.6;

}  // namespace

std::optional<FittedOutline> fit_broken_outline(const cv::Mat& full, const Ring& rough,
                                                double factor) {
    if (ring_area(rough) <= 0 || !one_colour_inside(full, rough, 0.03, kRoughOneColour))
        return std::nullopt;
    Ring q = rough;
    std::array<Line, 4> lines;
    const double tolerance = std::max(2.0, factor / 3);
    // Between the pieces, a sample across the side may catch where a stripe crosses it: the
    // line is fitted only through the points near the side found on the reduced copy, and
    // then near that line.
    for (auto [reach, samples] : {std::pair(3 * factor + 3, 32), std::pair(factor + 2, 64)}) {
        for (int i = 0; i < 4; ++i) {
            const Pt a = q[i], b = q[(i + 1) % 4];
            const EdgePoints e = edge_points(full, a, b, 0.1, 0.9, reach, factor, samples);
            std::optional<Line> l = line_near(Line{a, (b - a) / len(b - a)}, e.points, reach);
            if (l) l = line_near(*l, e.points, 2 * tolerance);
            if (!l) return std::nullopt;
            lines[i] = *l;
        }
        for (int i = 0; i < 4; ++i) {
            const std::optional<Pt> c = meet(lines[(i + 3) % 4], lines[i]);
            if (!c) return std::nullopt;
            q[i] = *c;
        }
    }
    if (ring_area(q) <= 0) return std::nullopt;

    // The document's colour, about a millimetre inside its sides.
    const Sides sides = sides_of(q);
    const auto& [in, depth] = sides;
    std::vector<Pt> inner;
    for (int i = 0; i < 4; ++i)
        for (const Pt& p : along_stretch(q[i], q[(i + 1) % 4], 0.1, 0.9, in[i], 0.02 * depth[i]))
            inner.push_back(p);
    const cv::Vec3f card = median_colour(full, inner);

    FittedOutline out;
    out.support = 1;
    double most_gaps = 0;
    int inside_card = 0, inside_all = 0;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q[i], b = q[(i + 1) % 4];
        const double length = len(b - a);
        const Pt t = (b - a) / length;
        const EdgePoints e = edge_points(full, a, b, 0.1, 0.9, factor + 2, factor, 64);
        const int n = e.samples;
        if (n == 0) return std::nullopt;
        std::vector<char> on(n, 0);
        std::vector<double> contrasts;
        for (size_t k = 0; k < e.points.size(); ++k) {
            if (distance_to(lines[i], e.points[k]) > tolerance || e.beyond[k] < kLineSide) continue;
            const double at = ((e.points[k] - a).dot(t) / length - 0.1) / 0.8;
            on[std::clamp(int(at * n), 0, n - 1)] = 1;
            contrasts.push_back(e.contrasts[k]);
        }
        int seen = 0, gaps = 0, stepped = 0, seen_from_card = 0;
        const double away = 0.02 * depth[i];
        for (int s = 0; s < n; ++s) {
            const Pt c = a + (b - a) * (0.1 + 0.8 * (s + 0.5) / n);
            const cv::Vec3f inside = colour_near(full, c + in[i] * away, t, factor);
            const bool from_card = cv::norm(inside - card) < kSameColour;
            inside_card += from_card;
            ++inside_all;
            const cv::Vec3f outside = colour_near(full, c - in[i] * away, t, factor);
            if (on[s]) {
                ++seen;
                // From the document's colour to another: not a line on the document's print.
                seen_from_card += from_card && cv::norm(outside - card) >= kSameColour;
                continue;
            }
            gaps += from_card && cv::norm(outside - inside) < kSameColour;
            // A step a little off the line (a shadow by the edge, a soft edge) is still the
            // colours stepping from the document's to another's across the side.
            stepped += from_card && cv::norm(outside - card) >= kOtherColour;
        }
        if (seen < kMinSeenBroken * n || seen + gaps + stepped < kMinExplained * n ||
            seen_from_card < 0.7 * seen)
            return std::nullopt;
        out.support = std::min(out.support, double(seen + gaps + stepped) / n);
        most_gaps = std::max(most_gaps, double(gaps) / n);
        // Not a crossing of longer lines: the side ends at its corners.
        auto middle = contrasts.begin() + contrasts.size() / 2;
        std::nth_element(contrasts.begin(), middle, contrasts.end());
        // Nor is a side inside the document, on its print: the neighbouring sides would go on
        // a few millimetres past the corners, to the document's edge.
        for (auto [from, to] : {std::pair(-0.22, -0.04), std::pair(1.04, 1.22),
                                std::pair(-0.09, -0.01), std::pair(1.01, 1.09)}) {
            const EdgePoints past = edge_points(full, a, b, from, to, factor + 2, factor);
            if (runs_on(lines[i], past, a + (b - a) * from, a + (b - a) * to, tolerance,
                        0.75 * *middle))
                return std::nullopt;
        }
    }
    // One region of one colour inside, where a cloth's stripes alternate.
    if (most_gaps < kMinGaps || inside_card < 0.75 * inside_all) return std::nullopt;
    out.ring = q;
    return out;
}

}  // namespace plenvor::idcard::detect

namespace plenvor::idcard::detect {

std::optional<FittedOutline> side_by_colour(const cv::Mat& full, const FittedOutline& f,
                                            const std::vector<FittedOutline>& others, double aspect,
                                            double min_support) {
    const Ring& q = f.ring;
    const Sides sides = sides_of(q);
    const auto& [in, depth] = sides;
    const std::array<cv::Vec3f, 4> within = colours_within(full, q, sides);
    const double longest = *std::max_element(depth.begin(), depth.end());
    // How far an outline's proportions are from the document's, either way round.
    auto off_shape = [&](const Ring& r) {
        const auto [across, down] = side_pairs(r);
        return std::fabs(std::log(std::max(across, down) / std::min(across, down) /
                                  std::max(aspect, 1 / aspect)));
    };
    auto line_through = [](Pt a, Pt b) { return Line{a, (b - a) / len(b - a)}; };
    std::optional<FittedOutline> chosen;
    for (const FittedOutline& g : others) {
        for (int k = 0; k < 4; ++k) {  // g's corners in f's order, from each start
            Ring r;
            for (int j = 0; j < 4; ++j) r[j] = g.ring[(j + k) % 4];
            for (int i = 0; i < 4; ++i) {
                const int i1 = (i + 1) % 4, i2 = (i + 2) % 4, i3 = (i + 3) % 4;
                // The same outline but for side i: the far corners are the same, the near ones
                // lie on the same neighbouring sides, both moved the same way across.
                const double tol = std::max(3.0, 0.006 * depth[i]);
                if (len(r[i2] - q[i2]) > tol || len(r[i3] - q[i3]) > tol ||
                    distance_to(line_through(q[i3], q[i]), r[i]) > tol ||
                    distance_to(line_through(q[i1], q[i2]), r[i1]) > tol)
                    continue;
                const double d0 = (r[i] - q[i]).dot(in[i]), d1 = (r[i1] - q[i1]).dot(in[i]);
                const double most = std::max(std::fabs(d0), std::fabs(d1));
                if (most < 0.03 * depth[i] || most > 0.3 * depth[i] || d0 * d1 < -tol * tol)
                    continue;
                // A side moved onto a line beside the edge, or onto print inside it, skews the
                // outline away from the document's proportions more than perspective does.
                if (off_shape(r) > off_shape(q) - kShapeGain) continue;
                if (g.support < min_support || (chosen && g.support <= chosen->support)) continue;

                // The strip between the two sides, where it is wide enough to tell.
                std::vector<Pt> mid;
                for (int s = 0; s < 24; ++s) {
                    const double u = 0.2 + 0.6 * (s + 0.5) / 24;
                    const Pt a = q[i] + (q[i1] - q[i]) * u, b = r[i] + (r[i1] - r[i]) * u;
                    if (len(b - a) > 0.02 * depth[i]) mid.push_back((a + b) / 2);
                }
                if (mid.size() < 8) continue;
                const cv::Vec3f strip = median_colour(full, mid);
                const cv::Vec3f card = colour_seen_by_others(within, i);
                // The desk: beyond the neighbouring sides at the strip's level.
                const Pt m0 = (q[i] + r[i]) / 2, m1 = (q[i1] + r[i1]) / 2;
                const Pt tm = (m1 - m0) / len(m1 - m0);
                std::vector<Pt> beyond =
                    along_stretch(m0, m0 - tm * (0.06 * depth[i]), 0.3, 1, Pt(0, 0), 0, 8);
                for (const Pt& p :
                     along_stretch(m1, m1 + tm * (0.06 * depth[i]), 0.3, 1, Pt(0, 0), 0, 8))
                    beyond.push_back(p);
                const cv::Vec3f desk = median_colour(full, beyond);
                const Pt tn = (r[i1] - r[i]) / len(r[i1] - r[i]);
                const cv::Vec3f inside_g = median_colour(
                    full, along_stretch(r[i], r[i1], 0.2, 0.8, Pt(-tn.y, tn.x), 0.02 * depth[i]));

                const double strip_card = cv::norm(strip - card);
                const double strip_desk = cv::norm(strip - desk);
                const double f_in = cv::norm(within[i] - card), g_in = cv::norm(inside_g - card);
                const bool right =
                    d0 + d1 > 0
                        // g's side further in: f's lies on the desk. The strip is nearer the
                        // desk's colour than the document's, and inside g's side is the
                        // document, clearly more than inside f's.
                        ? g_in < kSameColour && f_in > g_in + kClearer &&
                              strip_card >= kClearer + 5 && strip_card > strip_desk + kClearer
                        // g's side further out: f's lies on print inside the document (its
                        // portrait's frame). The strip is the document, clearly not the desk,
                        // and so is the colour inside g's side; a card's shadow beside its edge
                        // is narrower than the move asked for here.
                        : std::min(std::fabs(d0), std::fabs(d1)) >= 0.05 * longest &&
                              strip_card < kSameColour && strip_desk > kOtherColour &&
                              g_in < kSameColour;
                if (right) chosen = g;
            }
        }
    }
    return chosen;
}

}  // namespace plenvor::idcard::detect

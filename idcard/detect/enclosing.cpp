#include "idcard/detect/enclosing.h"

#include <opencv2/imgproc.hpp>
#include <vector>

namespace plenvor::idcard::detect {

namespace {

// Colours this far apart (8-bit RGB distance) are the same surface.
constexpr double kSameSurface = 30;
// A walk ends where the colour is this far from the one it walked across...
constexpr double kLeft = 16;
// ...for this share of the walk's side's depth (at least 3 pixels): print on a document is
// thin, the desk beyond its edge goes on.
constexpr double kRunShare = 0.1;
constexpr int kWalks = 24;
// Beside a side of a frame printed on a document, at least this share of the colours is one.
constexpr double kEven = 0.75;
// A line counts where this many walks end on it; the most tried on one side.
constexpr int kMinEnds = 6;
constexpr size_t kMaxLines = 3;
// The document's sides and those of a frame printed on it are near parallel in the photo.
constexpr double kMaxTurn = 15;

bool on_image(const cv::Mat& img, Pt p) {
    return p.x >= 0 && p.y >= 0 && p.x < img.cols && p.y < img.rows;
}

cv::Vec3f colour_at(const cv::Mat& img, Pt p) {
    const cv::Vec3b v = img.at<cv::Vec3b>(std::clamp(int(p.y), 0, img.rows - 1),
                                          std::clamp(int(p.x), 0, img.cols - 1));
    return {float(v[0]), float(v[1]), float(v[2])};
}

cv::Vec3f median_of(std::vector<cv::Vec3f> colours) {
    cv::Vec3f m(0, 0, 0);
    if (colours.empty()) return m;
    for (int c = 0; c < 3; ++c) {
        std::vector<float> ch;
        for (const cv::Vec3f& v : colours) ch.push_back(v[c]);
        auto mid = ch.begin() + ch.size() / 2;
        std::nth_element(ch.begin(), mid, ch.end());
        m[c] = *mid;
    }
    return m;
}

struct Beside {
    cv::Vec3f outside, inside;  // median colours
    double even = 0;            // share of the colours outside near their median
};

// The colours just outside and just inside the middle of side a -> b, `gap` pixels from it.
Beside beside(const cv::Mat& img, Pt a, Pt b, double gap) {
    const Pt t = (b - a) / len(b - a);
    const Pt out(t.y, -t.x);
    std::vector<cv::Vec3f> outside, inside;
    for (int s = 0; s < kWalks; ++s) {
        const Pt c = a + (b - a) * (0.15 + 0.7 * (s + 0.5) / kWalks);
        outside.push_back(colour_at(img, c + out * gap));
        inside.push_back(colour_at(img, c - out * gap));
    }
    Beside r{median_of(outside), median_of(inside)};
    r.even =
        double(std::count_if(outside.begin(), outside.end(),
                             [&](cv::Vec3f v) { return cv::norm(v - r.outside) < kSameSurface; })) /
        kWalks;
    return r;
}

// Whether outside every side of `rough` (in pixels of the image `img` is reduced `factor` times
// from) the colour is not `surface`.
bool beyond_differs(const cv::Mat& img, const Ring& rough, double factor, cv::Vec3f surface) {
    Ring r = rough;
    for (Pt& p : r) p /= factor;
    for (int i = 0; i < 4; ++i) {
        const Pt a = r[i], b = r[(i + 1) % 4];
        const double depth = (len(r[(i + 2) % 4] - b) + len(r[(i + 3) % 4] - a)) / 2;
        if (cv::norm(beside(img, a, b, std::max(2.0, 0.02 * depth)).outside - surface) <
            kSameSurface)
            return false;
    }
    return true;
}

struct Walked {
    Line line;
    int ends = 0;  // walks that ended on it
};

// The walks out of side a -> b of a clockwise ring on `img`, `depth` being the ring's extent
// across it, across `surface` to where it ends: the lines most of them end on, most first, each
// within kMaxTurn of the side's direction.
std::vector<Walked> walk_out(const cv::Mat& img, Pt a, Pt b, double depth, double gap,
                             cv::Vec3f surface) {
    const Pt t = (b - a) / len(b - a);
    const Pt out(t.y, -t.x);
    const int run = std::max(3, int(std::lround(kRunShare * depth)));
    std::vector<cv::Point2f> ends;
    const double reach = 2.5 * depth;
    for (int s = 0; s < kWalks; ++s) {
        const Pt c = a + (b - a) * (0.15 + 0.7 * (s + 0.5) / kWalks);
        // The colour walked across follows the document's shading along the way.
        cv::Vec3f ref = surface;
        int off = 0;
        for (double d = gap; d < reach; d += 1) {
            const Pt p = c + out * d;
            if (!on_image(img, p)) break;
            const cv::Vec3f v =
                (colour_at(img, p) + colour_at(img, p - t) + colour_at(img, p + t)) * (1.f / 3);
            if (cv::norm(v - ref) > kLeft) {
                if (++off < run) continue;
                const Pt e = c + out * (d - (run - 1));
                ends.emplace_back(float(e.x), float(e.y));
                break;
            }
            off = 0;
            ref = ref * 0.9f + v * 0.1f;
        }
    }
    // Lines through two ends each, the ones most ends lie on taken first. Some walks end
    // further out, where the desk has the document's colour (a check, a stripe), or further
    // in, on the document's print.
    const double tolerance = std::max(2.0, 0.01 * depth);
    const double min_cos = std::cos(kMaxTurn * CV_PI / 180);
    std::vector<std::pair<int, Line>> through;
    for (size_t i = 0; i < ends.size(); ++i)
        for (size_t j = i + 1; j < ends.size(); ++j) {
            const Pt p(ends[i].x, ends[i].y), q(ends[j].x, ends[j].y);
            if (len(q - p) < 0.2 * len(b - a)) continue;
            const Line l{p, (q - p) / len(q - p)};
            if (std::fabs(l.d.dot(t)) < min_cos) continue;
            const int on = int(std::count_if(ends.begin(), ends.end(), [&](const cv::Point2f& e) {
                return distance_to(l, Pt(e.x, e.y)) <= tolerance;
            }));
            if (on >= kMinEnds) through.emplace_back(on, l);
        }
    std::stable_sort(through.begin(), through.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<Walked> lines;
    for (const auto& [count, l] : through) {
        if (lines.size() == kMaxLines) break;
        std::vector<cv::Point2f> on;
        for (const cv::Point2f& e : ends)
            if (distance_to(l, Pt(e.x, e.y)) <= tolerance) on.push_back(e);
        cv::Vec4f f;
        cv::fitLine(on, f, cv::DIST_L2, 0, 0.01, 0.01);
        const Line fitted{Pt(f[2], f[3]), Pt(f[0], f[1])};
        // The same line again, found through two other ends.
        if (std::any_of(lines.begin(), lines.end(), [&](const Walked& w) {
                return distance_to(w.line, fitted.p) <= 2 * tolerance;
            }))
            continue;
        lines.push_back({fitted, count});
    }
    return lines;
}

}  // namespace

std::optional<FittedOutline> enclosing_outline(const cv::Mat& full, const cv::Mat& small,
                                               double factor, const Ring& inner, double aspect,
                                               double min_support) {
    Ring r = inner;
    for (Pt& p : r) p /= factor;
    std::array<double, 4> depth, gap;
    std::array<cv::Vec3f, 4> outside, inside;
    std::array<double, 4> even;
    for (int i = 0; i < 4; ++i) {
        const Pt a = r[i], b = r[(i + 1) % 4];
        depth[i] = (len(r[(i + 2) % 4] - b) + len(r[(i + 3) % 4] - a)) / 2;
        gap[i] = std::max(2.0, 0.02 * depth[i]);
        const Beside c = beside(small, a, b, gap[i]);
        outside[i] = c.outside;
        inside[i] = c.inside;
        even[i] = c.even;
    }
    // The document's colour: outside every side of a frame printed on it, or outside some
    // sides and inside the others, which are the document's own edges with the desk beyond.
    auto same = [](cv::Vec3f x, cv::Vec3f y) { return cv::norm(x - y) < kSameSurface; };
    std::array<bool, 4> moves{};
    cv::Vec3f surface;
    bool found = false;
    for (int j = 0; j < 4 && !found; ++j) {
        surface = inside[j];
        int moving = 0;
        bool fits = true;
        for (int i = 0; i < 4; ++i) {
            moves[i] = same(outside[i], surface);
            moving += moves[i];
            fits = fits && (moves[i] || same(inside[i], surface));
        }
        found = fits && moving > 0 && moving < 4;
    }
    if (!found) {
        surface = median_of({outside.begin(), outside.end()});
        found = std::all_of(outside.begin(), outside.end(),
                            [&](cv::Vec3f c) { return same(c, surface); });
        moves.fill(true);
    }
    if (!found) return std::nullopt;
    // A document is one colour beside its print; a cloth's checks or grain are several.
    for (int i = 0; i < 4; ++i)
        if (moves[i] && even[i] < kEven) return std::nullopt;
    std::array<std::vector<Walked>, 4> lines;
    for (int i = 0; i < 4; ++i) {
        const Pt a = r[i], b = r[(i + 1) % 4];
        lines[i] = moves[i] ? walk_out(small, a, b, depth[i], gap[i], outside[i])
                            : std::vector<Walked>{{{a, (b - a) / len(b - a)}, kWalks}};
        if (lines[i].empty()) return std::nullopt;
    }
    // Every choice of one line a side that makes an outline of the document's shape around
    // `inner`, the ones most walks end on first.
    const double area = ring_area(inner);
    // Sides that stayed are fitted again: `inner` a little shrunk must be inside.
    Ring core = inner;
    const Pt middle = (inner[0] + inner[1] + inner[2] + inner[3]) / 4;
    for (Pt& p : core) p = middle + (p - middle) * 0.95;
    std::vector<std::pair<int, Ring>> outlines;
    for (const Walked& l0 : lines[0])
        for (const Walked& l1 : lines[1])
            for (const Walked& l2 : lines[2])
                for (const Walked& l3 : lines[3]) {
                    const Line side[4] = {l0.line, l1.line, l2.line, l3.line};
                    Ring rough;
                    bool met = true;
                    for (int i = 0; i < 4 && met; ++i) {
                        const std::optional<Pt> c = meet(side[(i + 3) % 4], side[i]);
                        met = c.has_value();
                        if (met) rough[i] = *c * factor;
                    }
                    if (!met) continue;
                    rough = clockwise(rough);
                    if (!plausible_shape(rough, aspect) || ring_area(rough) < 1.5 * area ||
                        ring_area(rough) > 8 * area || !encloses(rough, core))
                        continue;
                    outlines.emplace_back(l0.ends + l1.ends + l2.ends + l3.ends, rough);
                }
    std::stable_sort(outlines.begin(), outlines.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    constexpr size_t kMaxFits = 3;
    for (size_t k = 0; k < outlines.size() && k < kMaxFits; ++k) {
        const Ring& rough = outlines[k].second;
        // The walks crossed one surface from the inner outline to this one's sides: a line of
        // the desk carrying a side on past a corner does not make it a crossing of longer lines
        // here.
        std::optional<FittedOutline> f = fit_outline(full, rough, factor, true, min_support);
        if (!f && beyond_differs(small, rough, factor, surface))
            f = fit_outline(full, rough, factor, true, min_support, nullptr, false);
        if (f && f->support >= min_support && plausible_shape(f->ring, aspect) &&
            encloses(f->ring, core) && ring_area(f->ring) >= 1.5 * area &&
            ring_area(f->ring) <= 8 * area)
            return f;
    }
    return std::nullopt;
}

}  // namespace plenvor::idcard::detect

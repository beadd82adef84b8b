#include "idcard/detect/candidates.h"

#include <initializer_list>
#include <opencv2/imgproc.hpp>

namespace plenvor::idcard::detect {

namespace {

// Pixel index (a contour point) to continuous position.
constexpr double kPixelCentre = 0.5;

// ---- From closed contours -------------------------------------------------------------------

// The outline of one contour as four corners, when it has one: a four-sided approximation of
// its hull, each side then fitted again through the contour's own points away from the
// corners, so that rounded corners give the meeting point of the straight edges.
std::optional<Ring> quad_of(const std::vector<cv::Point>& contour) {
    std::vector<cv::Point> hull, approx;
    cv::convexHull(contour, hull);
    const double perimeter = cv::arcLength(hull, true);
    for (double eps : {0.01, 0.02, 0.035, 0.05}) {
        cv::approxPolyDP(hull, approx, eps * perimeter, true);
        if (approx.size() <= 4) break;
    }
    if (approx.size() != 4) return std::nullopt;
    std::array<Line, 4> lines;
    std::vector<cv::Point2f> near;
    for (int i = 0; i < 4; ++i) {
        const Pt a(approx[i]), b(approx[(i + 1) % 4]);
        const double length = len(b - a);
        if (length < 4) return std::nullopt;
        const Line side{a, (b - a) / length};
        near.clear();
        for (const cv::Point& c : contour) {
            const double along = (Pt(c) - a).dot(side.d) / length;
            if (along > 0.15 && along < 0.85 &&
                distance_to(side, Pt(c)) <= std::max(2.0, 0.03 * length))
                near.emplace_back(float(c.x), float(c.y));
        }
        if (near.size() < 5) {
            lines[i] = side;
            continue;
        }
        cv::Vec4f l;
        cv::fitLine(near, l, cv::DIST_L2, 0, 0.01, 0.01);
        lines[i] = {Pt(l[2], l[3]), Pt(l[0], l[1])};
    }
    Ring corners;
    for (int i = 0; i < 4; ++i) {
        const std::optional<Pt> c = meet(lines[(i + 3) % 4], lines[i]);
        if (!c) return std::nullopt;
        corners[i] = *c + Pt(kPixelCentre, kPixelCentre);
    }
    return clockwise(corners);
}

// ---- From straight edges --------------------------------------------------------------------
//
// Contours close only where the whole outline shows. A card edge with a gap (a light card on
// light paper, a shadow across it) or with clutter touching it still leaves four straight
// edges: straight pieces of the edge map are merged into lines, and quadrilaterals are formed
// from two pairs of roughly opposite lines whose pieces cover most of each side.

struct EdgeLine {
    Line line;
    std::vector<std::pair<Pt, Pt>> pieces;
    std::vector<std::pair<double, double>> spans;  // covered stretches along the line, disjoint
    double covered = 0;
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;  // weighted point moments

    // Takes a piece and fits the line again through all of them (principal axis).
    void add(Pt a, Pt b) {
        pieces.emplace_back(a, b);
        const double w = len(b - a) / 3;
        for (Pt q : {a, (a + b) / 2, b}) {
            sw += w, sx += w * q.x, sy += w * q.y;
            sxx += w * q.x * q.x, sxy += w * q.x * q.y, syy += w * q.y * q.y;
        }
        const Pt m(sx / sw, sy / sw);
        const double angle = 0.5 * std::atan2(2 * (sxy / sw - m.x * m.y),
                                              (sxx / sw - m.x * m.x) - (syy / sw - m.y * m.y));
        line = {m, Pt(std::cos(angle), std::sin(angle))};
    }
    double at(Pt q) const { return (q - line.p).dot(line.d); }
    void close_spans() {
        for (const auto& [a, b] : pieces)
            spans.emplace_back(std::min(at(a), at(b)), std::max(at(a), at(b)));
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        spans = std::move(merged);
        covered = 0;
        for (const auto& s : spans) covered += s.second - s.first;
    }
    // Length covered between positions t0 and t1 along the line.
    double covered_between(double t0, double t1) const {
        if (t0 > t1) std::swap(t0, t1);
        double c = 0;
        for (const auto& s : spans)
            c += std::max(0.0, std::min(s.second, t1) - std::max(s.first, t0));
        return c;
    }
};

std::vector<EdgeLine> edge_lines(const std::vector<std::vector<cv::Point>>& contours,
                                 double min_piece) {
    std::vector<std::pair<Pt, Pt>> pieces;
    std::vector<cv::Point> poly;
    for (const auto& c : contours) {
        if (double(c.size()) < min_piece) continue;
        cv::approxPolyDP(c, poly, 1.5, true);
        for (size_t i = 0; i < poly.size(); ++i) {
            const Pt a(poly[i]), b(poly[(i + 1) % poly.size()]);
            if (len(b - a) >= min_piece) pieces.emplace_back(a, b);
        }
    }
    // Longest first, so that each line takes its direction from its longest pieces.
    std::vector<std::pair<double, size_t>> order(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        order[i] = {len(pieces[i].second - pieces[i].first), i};
    std::sort(order.begin(), order.end(),
              [](const auto& x, const auto& y) { return x.first > y.first; });
    const double max_sin = std::sin(3 * CV_PI / 180);
    // A piece joins the first line (in the order they were made) within 3 degrees of it and
    // 2 pixels of both its ends. Wood grain and weave give thousands of lines, so each is filed
    // under its direction, in bins wider than those 3 degrees: only the piece's own bin and its
    // two neighbours can hold its line.
    constexpr int kBins = 45;
    auto bin_of = [](Pt d) {
        double angle = std::atan2(d.y, d.x);
        if (angle < 0) angle += CV_PI;
        return std::min(kBins - 1, int(angle / CV_PI * kBins));
    };
    std::vector<EdgeLine> lines;
    std::vector<int> bin_of_line;
    std::array<std::vector<size_t>, kBins> bins;
    for (const auto& [length, index] : order) {
        const auto& [a, b] = pieces[index];
        const Pt d = (b - a) / length;
        const int bin = bin_of(d);
        size_t home = lines.size();
        for (int k = bin - 1; k <= bin + 1; ++k)
            for (size_t i : bins[size_t((k + kBins) % kBins)]) {
                const Line& l = lines[i].line;
                if (i < home && std::fabs(l.d.x * d.y - l.d.y * d.x) < max_sin &&
                    distance_to(l, a) < 2 && distance_to(l, b) < 2)
                    home = i;
            }
        if (home == lines.size()) {
            lines.emplace_back();
            bin_of_line.push_back(-1);
        }
        lines[home].add(a, b);
        // Its direction may have moved into another bin.
        const int now = bin_of(lines[home].line.d);
        if (now != bin_of_line[home]) {
            if (bin_of_line[home] >= 0) {
                std::vector<size_t>& old = bins[size_t(bin_of_line[home])];
                old.erase(std::find(old.begin(), old.end(), home));
            }
            bins[size_t(now)].push_back(home);
            bin_of_line[home] = now;
        }
    }
    for (EdgeLine& l : lines) l.close_spans();
    return lines;
}

// The best `most` outlines whose every side is covered for at least `min_cover` of its length.
struct Choice {
    double min_cover;
    size_t most;
};

// Quadrilaterals from two pairs of roughly opposite `lines`, each side covered by its line's
// pieces, best first (the weakest side's cover times the outline's size), as each of `choices`
// takes them, in turn, among those the ones before left.
std::vector<Ring> paired_outlines(const std::vector<EdgeLine>& lines, cv::Size size, double aspect,
                                  double min_area, std::initializer_list<Choice> choices) {
    double min_cover = 1;
    for (const Choice& c : choices) min_cover = std::min(min_cover, c.min_cover);
    const double min_short = std::sqrt(min_area / (aspect >= 1 ? aspect : 1 / aspect));
    // Opposite sides: within 35 degrees of parallel (perspective), far enough apart.
    const double max_sin_opposite = std::sin(35 * CV_PI / 180);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < int(lines.size()); ++i)
        for (int j = i + 1; j < int(lines.size()); ++j) {
            const Line &a = lines[i].line, &b = lines[j].line;
            if (std::fabs(a.d.x * b.d.y - a.d.y * b.d.x) > max_sin_opposite) continue;
            if (distance_to(a, b.p) < min_short * 0.7) continue;
            pairs.emplace_back(i, j);
        }
    const double max_cos_across = std::cos(45 * CV_PI / 180);
    const double margin = 0.05 * std::max(size.width, size.height);
    // Where each two lines meet, whether that is near the image, and how far along each of
    // them: every outline below is made of these, many times over.
    const size_t n = lines.size();
    std::vector<Pt> meeting(n * n);
    std::vector<char> near_image(n * n, 0);
    std::vector<double> along(n * n, 0);  // [i * n + j]: the meeting's position along line i
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            const std::optional<Pt> m = meet(lines[i].line, lines[j].line);
            if (!m || m->x <= -margin || m->y <= -margin || m->x >= size.width + margin ||
                m->y >= size.height + margin)
                continue;
            meeting[i * n + j] = meeting[j * n + i] = *m;
            near_image[i * n + j] = near_image[j * n + i] = 1;
            along[i * n + j] = lines[i].at(*m);
            along[j * n + i] = lines[j].at(*m);
        }
    struct Found {
        double score, weakest;
        Ring ring;
    };
    std::vector<Found> found;
    for (size_t u = 0; u < pairs.size(); ++u) {
        for (size_t v = u + 1; v < pairs.size(); ++v) {
            // Around the outline: a1, b1, a2, b2.
            const size_t side[4] = {size_t(pairs[u].first), size_t(pairs[v].first),
                                    size_t(pairs[u].second), size_t(pairs[v].second)};
            if (std::fabs(lines[side[0]].line.d.dot(lines[side[1]].line.d)) > max_cos_across)
                continue;
            Ring c;
            bool inside = true;
            for (int k = 0; k < 4 && inside; ++k) {
                const size_t at = side[k] * n + side[(k + 1) % 4];
                inside = near_image[at];
                c[k] = meeting[at];
            }
            if (!inside) continue;
            // Side k runs from corner k - 1 to corner k.
            double weakest = 1;
            for (int k = 0; k < 4 && weakest > 0; ++k) {
                const double from = along[side[k] * n + side[(k + 3) % 4]];
                const double to = along[side[k] * n + side[(k + 1) % 4]];
                const double length = std::fabs(to - from);
                weakest =
                    length < min_short * 0.7
                        ? 0
                        : std::min(weakest, lines[side[k]].covered_between(from, to) / length);
            }
            if (weakest < min_cover) continue;
            const Ring r = clockwise(c);
            const double area = ring_area(r);
            if (area < min_area || !plausible_shape(r, aspect)) continue;
            found.push_back({weakest * std::sqrt(area), weakest, r});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& x, const Found& y) { return x.score > y.score; });
    std::vector<Ring> best;
    std::vector<char> taken(found.size(), 0);
    for (const Choice& c : choices) {
        size_t here = 0;
        for (size_t i = 0; i < found.size() && here < c.most; ++i) {
            if (taken[i] || found[i].weakest < c.min_cover) continue;
            taken[i] = 1;
            ++here;
            Ring r = found[i].ring;
            for (Pt& p : r) p += Pt(kPixelCentre, kPixelCentre);
            best.push_back(r);
        }
    }
    return best;
}

// On a striped or checked cloth, a card of the colour of one of its stripes shows its edges
// only where they cross the others: each side comes as a line covered in short pieces, well
// under half its length, and the cloth's long lines take every place among the lines paired.
// The cloth is told by its lines: many of the longest run in one or two directions. The lines
// across those directions are paired again, with sides a tenth covered; the outlines are
// kept apart, for the stricter test of broken sides.
std::vector<Ring> broken_outlines(const std::vector<EdgeLine>& by_cover, size_t longest,
                                  cv::Size size, double aspect, double min_area, double min_short) {
    constexpr int kPatternLines = 8;  // other lines within 3 degrees of one: the cloth's
    constexpr size_t kMaxAcross = 30;
    const double near_sin = std::sin(3 * CV_PI / 180);
    const size_t top = std::min(longest, by_cover.size());
    auto parallel = [&](const Line& a, const Line& b) {
        return std::fabs(a.d.x * b.d.y - a.d.y * b.d.x) < near_sin;
    };
    std::vector<Line> pattern;
    for (size_t i = 0; i < top; ++i) {
        int alike = 0;
        for (size_t j = 0; j < top; ++j)
            alike += j != i && parallel(by_cover[i].line, by_cover[j].line);
        if (alike >= kPatternLines) pattern.push_back(by_cover[i].line);
    }
    if (pattern.empty()) return {};
    std::vector<EdgeLine> across;
    for (const EdgeLine& l : by_cover) {
        if (across.size() == kMaxAcross || l.covered < min_short * 0.15) break;
        if (std::none_of(pattern.begin(), pattern.end(),
                         [&](const Line& p) { return parallel(p, l.line); }))
            across.push_back(l);
    }
    // Sides a tenth covered make many outlines: those better covered keep their places.
    return paired_outlines(across, size, aspect, min_area, {{0.15, 8}, {0.1, 8}});
}

std::vector<Ring> line_outlines(const std::vector<std::vector<cv::Point>>& contours, cv::Size size,
                                double aspect, double min_area, std::vector<Ring>* broken) {
    constexpr size_t kMaxLines = 60;
    const double min_short = std::sqrt(min_area / (aspect >= 1 ? aspect : 1 / aspect));
    std::vector<EdgeLine> lines = edge_lines(contours, std::max(8.0, min_short / 6));
    std::sort(lines.begin(), lines.end(),
              [](const EdgeLine& a, const EdgeLine& b) { return a.covered > b.covered; });
    if (broken) {
        std::vector<Ring> b = broken_outlines(lines, kMaxLines, size, aspect, min_area, min_short);
        broken->insert(broken->end(), b.begin(), b.end());
    }
    while (!lines.empty() && lines.back().covered < min_short * 0.4) lines.pop_back();
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    return paired_outlines(lines, size, aspect, min_area, {{0.5, 8}});
}

}  // namespace

std::vector<Ring> candidate_outlines(const cv::Mat& small, double aspect,
                                     std::vector<Ring>* broken) {
    const double min_area = kMinAreaShare * small.rows * small.cols;
    // The median keeps edges and wipes out wood grain, weave and JPEG noise; Canny on all
    // three channels also sees a card that differs from the desk in colour only. The low
    // thresholds find a light card on white paper; the checks downstream sort out the rest.
    cv::Mat smooth, edges;
    cv::medianBlur(small, smooth, 5);
    cv::Canny(smooth, edges, 10, 30, 3, true);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    std::vector<Ring> found = line_outlines(contours, small.size(), aspect, min_area, broken);

    // Thickened, a closed outline gives a contour inside and one outside its edge.
    cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    contours.clear();
    cv::findContours(edges, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);
    for (const auto& c : contours) {
        if (cv::boundingRect(c).area() < min_area) continue;
        const std::optional<Ring> q = quad_of(c);
        if (q && ring_area(*q) >= min_area && plausible_shape(*q, aspect)) found.push_back(*q);
    }
    return found;
}

}  // namespace plenvor::idcard::detect

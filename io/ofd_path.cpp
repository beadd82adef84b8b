// OFD outlines and matrices: AbbreviatedData to MuPDF-style path operations.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "io/ofd_page.h"

namespace plenvor::ofd {

Matrix concat(const Matrix& m, const Matrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

namespace {

class Tokens {
  public:
    explicit Tokens(std::string_view s) : s_(s) {}

    // The next command letter, or 0 when the next token is a number (or there is none).
    char peek_command() {
        skip();
        if (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) return s_[pos_];
        return 0;
    }
    void take_command() { ++pos_; }
    bool done() {
        skip();
        return pos_ >= s_.size();
    }
    bool number(double& out) {
        skip();
        const char* begin = s_.data() + pos_;
        const char* end = s_.data() + s_.size();
        if (begin < end && *begin == '+') ++begin;  // from_chars takes no '+'
        const auto [ptr, ec] = std::from_chars(begin, end, out);
        if (ec != std::errc() || !std::isfinite(out)) return false;
        pos_ = size_t(ptr - s_.data());
        return true;
    }
    bool numbers(double* out, int n) {
        for (int i = 0; i < n; ++i)
            if (!number(out[i])) return false;
        return true;
    }

  private:
    void skip() {
        while (pos_ < s_.size() &&
               (std::isspace(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == ','))
            ++pos_;
    }
    std::string_view s_;
    size_t pos_ = 0;
};

void cubic(Path& path, double x1, double y1, double x2, double y2, double x3, double y3) {
    path.push_back(
        {PathOp::Cubic, {float(x1), float(y1), float(x2), float(y2), float(x3), float(y3)}});
}

// An elliptical arc from (x0, y0) to (x, y), as an SVG path states one, in cubic pieces of at
// most a quarter turn.
void arc(Path& path, double x0, double y0, double rx, double ry, double angle_deg, bool large,
         bool sweep, double x, double y) {
    rx = std::fabs(rx), ry = std::fabs(ry);
    if ((x0 == x && y0 == y)) return;
    if (rx == 0 || ry == 0) {
        path.push_back({PathOp::Line, {float(x), float(y)}});
        return;
    }
    const double phi = angle_deg * std::numbers::pi / 180;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    if (large == sweep) k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = cp * cx1 - sp * cy1 + (x0 + x) / 2;
    const double cy = sp * cx1 + cp * cy1 + (y0 + y) / 2;
    auto angle_of = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double t1 = angle_of(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double dt = angle_of((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
    if (sweep && dt < 0) dt += 2 * std::numbers::pi;
    if (!std::isfinite(dt) || !std::isfinite(cx) || !std::isfinite(cy)) {
        path.push_back({PathOp::Line, {float(x), float(y)}});  // radii beyond any page
        return;
    }
    const int pieces = std::max(1, int(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
    const double step = dt / pieces;
    const double alpha = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t, double& px, double& py) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        px = cp * ex - sp * ey + cx;
        py = sp * ex + cp * ey + cy;
    };
    auto slope = [&](double t, double& tx, double& ty) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        tx = cp * ex - sp * ey;
        ty = sp * ex + cp * ey;
    };
    double t = t1;
    for (int i = 0; i < pieces; ++i) {
        double ax, ay, bx, by, atx, aty, btx, bty;
        point(t, ax, ay);
        slope(t, atx, aty);
        point(t + step, bx, by);
        slope(t + step, btx, bty);
        if (i == pieces - 1) bx = x, by = y;  // land exactly on the stated end
        cubic(path, ax + alpha * atx, ay + alpha * aty, bx - alpha * btx, by - alpha * bty, bx, by);
        t += step;
    }
}

}  // namespace

Path parse_abbreviated_data(std::string_view data, size_t max_ops) {
    Path path;
    Tokens tokens(data);
    char command = 0;
    double cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
    while (path.size() < max_ops && !tokens.done()) {
        if (const char c = tokens.peek_command()) {
            command = c;
            tokens.take_command();
            if (command == 'C') {
                path.push_back({PathOp::Close, {}});
                cx = sx, cy = sy;
                command = 0;
                continue;
            }
        } else if (command == 'S' || command == 'M') {
            command = 'L';  // numbers after a move draw lines, as in SVG
        }
        double v[7];
        switch (command) {
            case 'S':
            case 'M':
                if (!tokens.numbers(v, 2)) return path;
                path.push_back({PathOp::Move, {float(v[0]), float(v[1])}});
                cx = sx = v[0], cy = sy = v[1];
                break;
            case 'L':
                if (!tokens.numbers(v, 2)) return path;
                path.push_back({PathOp::Line, {float(v[0]), float(v[1])}});
                cx = v[0], cy = v[1];
                break;
            case 'Q':
                if (!tokens.numbers(v, 4)) return path;
                cubic(path, cx + 2.0 / 3 * (v[0] - cx), cy + 2.0 / 3 * (v[1] - cy),
                      v[2] + 2.0 / 3 * (v[0] - v[2]), v[3] + 2.0 / 3 * (v[1] - v[3]), v[2], v[3]);
                cx = v[2], cy = v[3];
                break;
            case 'B':
                if (!tokens.numbers(v, 6)) return path;
                cubic(path, v[0], v[1], v[2], v[3], v[4], v[5]);
                cx = v[4], cy = v[5];
                break;
            case 'A':
                if (!tokens.numbers(v, 7)) return path;
                arc(path, cx, cy, v[0], v[1], v[2], v[3] != 0, v[4] != 0, v[5], v[6]);
                cx = v[5], cy = v[6];
                break;
            default:
                return path;  // an unknown command, or numbers before any command
        }
    }
    return path;
}

}  // namespace plenvor::ofd

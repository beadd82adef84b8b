#include "synthetic/card_photos.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <span>

namespace plenvor::synthetic {

namespace {

constexpr double kPi = std::numbers::pi;

// splitmix64 with our own conversions: the standard distributions differ between compilers,
// and a photo must not change with the toolchain.
class Rng {
  public:
    // Seeds are mixed first: neighbouring seeds must not give shifted copies of one stream.
    explicit Rng(uint64_t seed) : s_(seed) { s_ = next() ^ 0x632BE59BD9B4E019ull; }
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double a = 0, double b = 1) {
        return a + (b - a) * double(next() >> 11) * 0x1.0p-53;
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    bool chance(double p) { return uniform() < p; }
    // OpenCV's generator fills whole images; it is portable, and seeded from ours.
    cv::RNG cv_rng() { return cv::RNG(next()); }

  private:
    uint64_t s_;
};

using Rgb = cv::Vec3f;

Rgb pick(Rng& r, std::initializer_list<Rgb> palette) {
    const Rgb c = palette.begin()[r.below(int(palette.size()))];
    const float jitter = float(r.uniform(0.92, 1.06));
    return c * jitter;
}

QColor qcolor(Rgb c, int alpha = 255) {
    auto ch = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
    return QColor(ch(c[0]), ch(c[1]), ch(c[2]), alpha);
}

// A smooth random field of about -1..1 with `cells` bumps across the width.
cv::Mat smooth_field(cv::Size size, int cells, cv::RNG& rng) {
    const int gw = std::max(2, cells);
    const int gh = std::max(2, cells * size.height / std::max(1, size.width));
    cv::Mat grid(gh, gw, CV_32F);
    rng.fill(grid, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::Mat out;
    cv::resize(grid, out, size, 0, 0, cv::INTER_CUBIC);
    return out;
}

// Multiplies every channel of an 8-bit RGB image by a factor field of any size.
void shade(cv::Mat& rgb, const cv::Mat& factor) {
    cv::Mat full;
    if (factor.size() == rgb.size())
        full = factor;
    else
        cv::resize(factor, full, rgb.size(), 0, 0, cv::INTER_LINEAR);
    for (int y = 0; y < rgb.rows; ++y) {
        uchar* p = rgb.ptr<uchar>(y);
        const float* f = full.ptr<float>(y);
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * f[x]);
        }
    }
}

cv::Mat upscale(const cv::Mat& lo, cv::Size full) {
    cv::Mat out;
    cv::resize(lo, out, full, 0, 0, cv::INTER_CUBIC);
    return out;
}

cv::Size reduced(cv::Size full, int by) {
    return {std::max(2, full.width / by), std::max(2, full.height / by)};
}

// ---- Desk surfaces ------------------------------------------------------------------------

cv::Mat wood(cv::Size full, Rng& r, std::initializer_list<Rgb> palette) {
    cv::RNG cr = r.cv_rng();
    const cv::Size lo = reduced(full, 4);
    const Rgb base = pick(r, palette);
    const double scale = lo.width / 1000.0;
    const double angle = r.uniform(0, kPi), ca = std::cos(angle), sa = std::sin(angle);
    const double period = r.uniform(5, 16) * scale;
    const cv::Mat warp = smooth_field(lo, 5, cr) * float(r.uniform(8, 30) * scale);
    const cv::Mat mottle = smooth_field(lo, 9, cr);
    std::vector<float> streaks(1024);
    for (float& s : streaks) s = float(cr.uniform(-1.0, 1.0));
    const bool planks = r.chance(0.5);
    const double plank = r.uniform(0.2, 0.45) * lo.width;
    cv::Mat out(lo, CV_8UC3);
    for (int y = 0; y < lo.height; ++y) {
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < lo.width; ++x) {
            const double v = -x * sa + y * ca + warp.at<float>(y, x);
            double value = 1 + 0.09 * std::sin(2 * kPi * v / period) +
                           0.07 * streaks[size_t(std::fabs(v) * 1.7) % streaks.size()] +
                           0.06 * mottle.at<float>(y, x);
            if (planks && std::fabs(std::remainder(-x * sa + y * ca, plank)) < 0.8) value *= 0.55;
            o[x] = base * float(value);
        }
    }
    return upscale(out, full);
}

cv::Mat paper(cv::Size full, Rng& r, std::initializer_list<Rgb> palette) {
    cv::RNG cr = r.cv_rng();
    const cv::Size lo = reduced(full, 8);
    const Rgb base = pick(r, palette);
    const cv::Mat mottle = smooth_field(lo, 12, cr);
    const bool ruled = r.chance(0.3);
    const double line_gap = r.uniform(0.025, 0.04) * lo.height;
    cv::Mat out(lo, CV_8UC3);
    for (int y = 0; y < lo.height; ++y) {
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < lo.width; ++x) {
            Rgb c = base * float(1 + 0.025 * mottle.at<float>(y, x));
            if (ruled && std::fabs(std::remainder(y, line_gap)) < 0.5)
                c = c * 0.5f + Rgb(90, 130, 190) * 0.5f;
            o[x] = c;
        }
    }
    return upscale(out, full);
}

// A cloth's weave as a brightness factor: fine, a few pixels a thread, as a phone sees a
// tablecloth.
cv::Mat weave(cv::Size full, Rng& r) {
    const int p = std::max(2, int(std::lround(r.uniform(3, 9) * full.width / 4000.0)));
    cv::Mat tile(2 * p, 2 * p, CV_32F);
    for (int y = 0; y < 2 * p; ++y)
        for (int x = 0; x < 2 * p; ++x) {
            const bool weft = ((x / p) + (y / p)) % 2 == 0;
            const double t = (weft ? y % p : x % p) + 0.5;
            tile.at<float>(y, x) = float(0.8 + 0.25 * std::sin(kPi * t / p));
        }
    cv::Mat threads;
    cv::repeat(tile, full.height / (2 * p) + 1, full.width / (2 * p) + 1, threads);
    return threads(cv::Rect(0, 0, full.width, full.height)).clone();
}

cv::Mat cloth(cv::Size full, Rng& r) {
    cv::RNG cr = r.cv_rng();
    const Rgb base =
        pick(r, {{60, 82, 130}, {150, 40, 45}, {60, 110, 70}, {128, 128, 132}, {200, 185, 150}});
    const cv::Mat threads = weave(full, r);
    const cv::Size lo = reduced(full, 8);
    cv::Mat folds = smooth_field(lo, 4, cr) * float(r.uniform(0.05, 0.15)) + 1.0f;
    cv::Mat out(full, CV_8UC3, cv::Scalar(base[0], base[1], base[2]));
    shade(out, threads);
    shade(out, folds);
    return out;
}

// Where each photo pixel lies on a patterned cloth: turned by `angle` and seen a little in
// perspective, so that the checks converge slightly as under a tilted phone.
struct ClothPlane {
    double cx, cy, ca, sa, px, py;
    ClothPlane(cv::Size full, Rng& r) : cx(full.width / 2.0), cy(full.height / 2.0) {
        const double angle = r.uniform(0, kPi);
        ca = std::cos(angle), sa = std::sin(angle);
        const double reach = std::max(full.width, full.height);
        px = r.uniform(-0.25, 0.25) / reach, py = r.uniform(-0.25, 0.25) / reach;
    }
    // Cloth coordinates (u, v) of pixel centre (x, y).
    std::pair<double, double> at(int x, int y) const {
        const double xc = x + 0.5 - cx, yc = y + 0.5 - cy;
        const double w = 1 + px * xc + py * yc;
        return {(ca * xc + sa * yc) / w, (-sa * xc + ca * yc) / w};
    }
};

// 1 inside a band of width `duty` * `period` centred on the multiples of `period`, 0 outside,
// with a pixel of soft edge.
float band(double u, double period, double duty) {
    const double d = std::fabs(std::remainder(u, period));
    return float(std::clamp(duty * period / 2 - d + 0.5, 0.0, 1.0));
}

// Gingham: bands of one colour crossing on white, half-tone where one band lies, full colour
// where two cross.
cv::Mat checks(cv::Size full, Rng& r) {
    cv::RNG cr = r.cv_rng();
    const Rgb white = pick(r, {{240, 238, 232}, {246, 246, 244}});
    const Rgb ink = r.chance(0.7) ? pick(r, {{24, 24, 28}, {40, 125, 62}})
                                  : pick(r, {{170, 35, 42}, {38, 68, 150}, {230, 120, 40}});
    const Rgb half = (white + ink) * 0.5f;
    const double period = r.uniform(0.012, 0.12) * full.width;
    const ClothPlane plane(full, r);
    cv::Mat out(full, CV_8UC3);
    for (int y = 0; y < full.height; ++y) {
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < full.width; ++x) {
            const auto [u, v] = plane.at(x, y);
            const float a = band(u, period, 0.5), b = band(v, period, 0.5);
            o[x] = white * ((1 - a) * (1 - b)) + half * (a * (1 - b) + b * (1 - a)) + ink * (a * b);
        }
    }
    shade(out, weave(full, r));
    shade(out, smooth_field(reduced(full, 8), 4, cr) * float(r.uniform(0.04, 0.12)) + 1.0f);
    return out;
}

// Wide stripes of two colours, sometimes with a thin third one between them.
cv::Mat stripes(cv::Size full, Rng& r) {
    cv::RNG cr = r.cv_rng();
    const std::initializer_list<Rgb> palette = {{30, 40, 110},  {180, 40, 40},  {240, 235, 225},
                                                {40, 110, 70},  {230, 190, 60}, {28, 28, 30},
                                                {120, 160, 200}};
    const Rgb ground = pick(r, palette);
    Rgb bar = pick(r, palette);
    while (cv::norm(bar - ground) < 60) bar = pick(r, palette);
    const Rgb accent = pick(r, palette);
    const bool accented = r.chance(0.5);
    const double period = r.uniform(0.03, 0.2) * full.width, duty = r.uniform(0.3, 0.6);
    const ClothPlane plane(full, r);
    cv::Mat out(full, CV_8UC3);
    for (int y = 0; y < full.height; ++y) {
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < full.width; ++x) {
            const double u = plane.at(x, y).first;
            const float a = band(u, period, duty);
            Rgb c = ground * (1 - a) + bar * a;
            if (accented) {
                const float t = band(u + period / 2, period, 0.06);
                c = c * (1 - t) + accent * t;
            }
            o[x] = c;
        }
    }
    shade(out, weave(full, r));
    shade(out, smooth_field(reduced(full, 8), 4, cr) * float(r.uniform(0.04, 0.12)) + 1.0f);
    return out;
}

// White paper printed with forms: framed boxes of any shape, some divided into tables, bars of
// light tint, text; all turned together with the sheet.
cv::Mat printed(cv::Size full, Rng& r) {
    cv::Mat out = paper(full, r, {{250, 250, 247}, {246, 246, 242}});
    QImage view(out.data, out.cols, out.rows, int(out.step), QImage::Format_RGB888);
    QPainter p(&view);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = full.width / 4000.0;
    p.translate(full.width / 2.0, full.height / 2.0);
    p.rotate(r.uniform(-20, 20));
    p.translate(-full.width / 2.0, -full.height / 2.0);
    const QColor ink = qcolor(pick(r, {{40, 40, 45}, {150, 60, 60}, {50, 70, 140}}));
    const int boxes = 2 + r.below(5);
    for (int i = 0; i < boxes; ++i) {
        const double w = r.uniform(0.12, 0.6) * full.width;
        const double h = w / r.uniform(0.5, 2.2);
        const double x = r.uniform(-0.1, 0.9) * full.width, y = r.uniform(-0.1, 0.9) * full.height;
        const QRectF box(x, y, w, h);
        if (r.chance(0.4))  // a tinted header bar
            p.fillRect(QRectF(x, y, w, std::min(h, r.uniform(40, 120) * s)),
                       qcolor(pick(r, {{228, 232, 240}, {236, 236, 236}})));
        p.setPen(QPen(ink, r.uniform(2, 9) * s));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (r.chance(0.5)) {  // a table
            const double row = r.uniform(60, 160) * s;
            for (double ry = y + row; ry < y + h - 10 * s; ry += row)
                p.drawLine(QPointF(x, ry), QPointF(x + w, ry));
            const int cols = r.below(4);
            for (int c = 1; c <= cols; ++c) {
                const double cx = x + w * c / (cols + 1);
                p.drawLine(QPointF(cx, y), QPointF(cx, y + h));
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        for (double ty = y + 40 * s; ty < y + h - 40 * s; ty += r.uniform(50, 110) * s)
            p.drawRect(QRectF(x + 30 * s, ty, r.uniform(0.1, 0.8) * w, 12 * s));
    }
    return out;
}

cv::Mat table(cv::Size full, Rng& r) {
    cv::RNG cr = r.cv_rng();
    const cv::Size lo = reduced(full, 8);
    const Rgb base =
        pick(r, {{226, 226, 220}, {128, 128, 126}, {36, 36, 40}, {205, 190, 160}, {60, 100, 80}});
    const Rgb floor = pick(r, {{90, 80, 70}, {170, 160, 150}, {50, 50, 60}});
    const cv::Mat mottle = smooth_field(lo, 6, cr);
    // Some photos show the table's edge and the floor beyond it: a long straight edge that is
    // not a card.
    const bool edge = r.chance(0.3);
    const double ea = r.uniform(0, 2 * kPi), ec = std::cos(ea), es = std::sin(ea);
    const double reach = r.uniform(0.3, 0.48) * std::hypot(lo.width, lo.height);
    cv::Mat out(lo, CV_8UC3);
    for (int y = 0; y < lo.height; ++y) {
        cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < lo.width; ++x) {
            const double d = (x - lo.width / 2.0) * ec + (y - lo.height / 2.0) * es - reach;
            const double past = edge ? std::clamp(d + 0.5, 0.0, 1.0) : 0.0;
            o[x] = (base * float(1 - past) + floor * float(past)) *
                   float(1 + 0.04 * mottle.at<float>(y, x));
        }
    }
    return upscale(out, full);
}

cv::Mat surface_image(Surface s, cv::Size full, Rng& r) {
    switch (s) {
        case Surface::wood:
            return wood(full, r, {{196, 152, 104}, {120, 78, 46}, {158, 92, 58}, {150, 138, 124}});
        case Surface::paper:
            return paper(full, r, {{246, 245, 240}, {240, 238, 228}, {235, 238, 242}});
        case Surface::cloth:
            return cloth(full, r);
        case Surface::table:
            break;
        case Surface::checks:
            return checks(full, r);
        case Surface::stripes:
            return stripes(full, r);
        case Surface::white_paper:
            return paper(full, r, {{252, 251, 248}, {248, 248, 246}, {246, 247, 250}});
        case Surface::light_wood:
            return wood(full, r, {{226, 200, 162}, {214, 192, 164}, {232, 214, 186}});
        case Surface::dark_grain:
            return wood(full, r, {{72, 46, 30}, {58, 42, 34}, {86, 56, 38}});
        case Surface::printed:
            return printed(full, r);
    }
    return table(full, r);
}

// ---- Things on the desk -------------------------------------------------------------------

// Pens, coins, a phone, sticky notes and receipts, none of them card-shaped, around the card's
// place but never on it or under it.
void draw_clutter(cv::Mat& rgb, double px_per_mm, const std::vector<cv::Point2f>& card, Rng& r) {
    QImage view(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888);
    QPainter p(&view);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int n = r.below(4);
    constexpr double kReachMm[] = {72, 13, 82, 54, 127};  // from the centre, per kind below
    for (int i = 0; i < n; ++i) {
        const int kind = r.below(5);
        cv::Point2f at;
        bool clear = false;
        for (int attempt = 0; attempt < 20 && !clear; ++attempt) {
            at = cv::Point2f(float(r.uniform(0, rgb.cols)), float(r.uniform(0, rgb.rows)));
            clear = -cv::pointPolygonTest(card, at, true) > (kReachMm[kind] + 3) * px_per_mm;
        }
        if (!clear) continue;
        p.save();
        p.translate(at.x, at.y);
        p.rotate(r.uniform(0, 360));
        p.scale(px_per_mm, px_per_mm);
        switch (kind) {
            case 0:  // pen
                p.setBrush(
                    qcolor(pick(r, {{20, 40, 140}, {180, 30, 30}, {20, 20, 20}, {230, 230, 230}})));
                p.drawRoundedRect(QRectF(-70, -4.5, 140, 9), 4, 4);
                break;
            case 1:  // coin
                p.setBrush(qcolor({190, 170, 120}));
                p.drawEllipse(QPointF(0, 0), 12.5, 12.5);
                p.setBrush(qcolor({160, 140, 95}));
                p.drawEllipse(QPointF(0, 0), 9, 9);
                break;
            case 2:  // phone
                p.setBrush(qcolor({28, 28, 32}));
                p.drawRoundedRect(QRectF(-73.5, -35.5, 147, 71), 9, 9);
                p.setBrush(qcolor({12, 14, 20}));
                p.drawRoundedRect(QRectF(-70, -32, 140, 64), 6, 6);
                break;
            case 3:  // sticky note
                p.setBrush(qcolor(pick(r, {{250, 235, 120}, {250, 170, 190}, {170, 230, 170}})));
                p.drawRect(QRectF(-38, -38, 76, 76));
                break;
            default: {  // receipt with a few printed lines
                const double len = r.uniform(160, 240);
                p.setBrush(qcolor({244, 244, 240}));
                p.drawRect(QRectF(-40, -len / 2, 80, len));
                p.setBrush(qcolor({90, 90, 90}));
                for (double y = -len / 2 + 10; y < len / 2 - 10; y += r.uniform(4, 7))
                    p.drawRect(QRectF(-32, y, r.uniform(10, 60), 0.8));
                break;
            }
        }
        p.restore();
    }
}

// ---- The card -----------------------------------------------------------------------------

// A row of glyph-like strokes: text as a camera sees it, without needing a font.
void draw_text_line(QPainter& p, double x, double y, double h, int glyphs, QColor ink, Rng& r) {
    QPen pen(ink, h * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    for (int g = 0; g < glyphs; ++g, x += h * 1.08) {
        const int strokes = 2 + r.below(4);
        for (int s = 0; s < strokes; ++s) {
            const double a = r.uniform(0.1, 0.9) * h, b = r.uniform(0.1, 0.9) * h;
            switch (r.below(3)) {
                case 0:
                    p.drawLine(QPointF(x + 0.1 * h, y + a), QPointF(x + 0.9 * h, y + a));
                    break;
                case 1:
                    p.drawLine(QPointF(x + a, y + 0.1 * h), QPointF(x + a, y + 0.9 * h));
                    break;
                default:
                    p.drawLine(QPointF(x + a, y + 0.1 * h), QPointF(x + b, y + 0.9 * h));
                    break;
            }
        }
    }
    p.setPen(Qt::NoPen);
}

void draw_portrait(QPainter& p, QRectF box, bool dark, Rng& r) {
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.fillRect(box, qcolor(dark ? Rgb(190, 196, 210) : Rgb(228, 234, 244)));
    const QPointF head(box.center().x(), box.top() + box.height() * 0.4);
    p.setBrush(qcolor(pick(r, {{90, 70, 60}, {40, 34, 30}, {140, 110, 90}})));
    p.drawEllipse(QRectF(box.left() + box.width() * 0.05, box.top() + box.height() * 0.7,
                         box.width() * 0.9, box.height() * 0.7));
    p.setBrush(qcolor({214, 180, 150}));
    p.drawEllipse(head, box.width() * 0.22, box.height() * 0.2);
    p.setBrush(qcolor({30, 26, 24}));
    p.drawChord(QRectF(head.x() - box.width() * 0.24, head.y() - box.height() * 0.23,
                       box.width() * 0.48, box.height() * 0.3),
                0, 180 * 16);
    p.restore();
}

// The card face flat, at `px_per_mm`, transparent outside its outline.
QImage render_card(const PhotoRequest& q, double px_per_mm, bool dark, Rgb desk, Rng& r) {
    const double w = q.card_w_mm, h = q.card_h_mm;
    const QSize size(std::max(8, int(std::lround(w * px_per_mm))),
                     std::max(8, int(std::lround(h * px_per_mm))));
    QImage img(size, QImage::Format_RGBA8888_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size.width() / w, size.height() / h);
    p.setPen(Qt::NoPen);

    const bool page = q.corner_radius_mm <= 0;
    // A card the colour of the desk would be invisible to anyone; real cards differ at least a
    // little from what they lie on.
    Rgb base;
    for (int attempt = 0; attempt < 8; ++attempt) {
        base = page ? pick(r, {{240, 232, 222}, {236, 240, 232}, {244, 240, 236}})
               : dark
                   ? pick(r, {{28, 44, 92}, {26, 26, 30}, {30, 70, 50}, {110, 24, 30}})
                   : pick(r, {{214, 228, 244}, {244, 236, 214}, {226, 226, 226}, {242, 222, 228}});
        if (cv::norm(base - desk) >= 20) break;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, w, h), q.corner_radius_mm, q.corner_radius_mm);
    QLinearGradient shade_across(0, 0, w, h);
    shade_across.setColorAt(0, qcolor(base * 1.03f));
    shade_across.setColorAt(1, qcolor(base * 0.93f));
    p.fillPath(outline, shade_across);
    p.setClipPath(outline);
    // The card's cut edge shows as a faint rim, inside its outline.
    p.strokePath(outline,
                 QPen(qcolor(dark ? base * 1.6f + Rgb(30, 30, 30) : base * 0.8f, 110), 0.6));

    // Faint guilloche waves, as on printed security backgrounds.
    const QColor wave = qcolor(dark ? base * 1.4f : base * 0.85f, 90);
    p.setPen(QPen(wave, 0.15));
    for (int k = 0; k < 8; ++k) {
        QPainterPath path;
        const double y0 = r.uniform(0, h), amp = r.uniform(1, 5), len = r.uniform(15, 40);
        path.moveTo(0, y0);
        for (double x = 0; x <= w; x += 0.5) path.lineTo(x, y0 + amp * std::sin(2 * kPi * x / len));
        p.drawPath(path);
    }
    p.setPen(Qt::NoPen);

    const QColor ink = qcolor(dark ? Rgb(225, 225, 225) : Rgb(30, 30, 40));
    if (page) {
        // A printed form: a frame, rows of fields, a title.
        const double m = 8;
        p.setPen(QPen(qcolor({120, 70, 70}), 0.35));
        p.drawRect(QRectF(m, m + 8, w - 2 * m, h - 2 * m - 8));
        for (double y = m + 8; y < h - m; y += 9) p.drawLine(QPointF(m, y), QPointF(w - m, y));
        p.drawLine(QPointF(m + 26, m + 8), QPointF(m + 26, h - m));
        p.drawLine(QPointF(w / 2 + 10, m + 8), QPointF(w / 2 + 10, h - m));
        draw_text_line(p, w / 2 - 14, m - 1, 6, 5, ink, r);
        for (double y = m + 10.5; y < h - m - 6; y += 9) {
            draw_text_line(p, m + 3, y, 3.4, 5, ink, r);
            draw_text_line(p, m + 30, y, 3.4, 3 + r.below(6), ink, r);
        }
    } else {
        draw_portrait(p, QRectF(w * 0.64, h * 0.15, w * 0.29, h * 0.64), dark, r);
        if (r.chance(0.4)) {  // a payment chip
            p.setBrush(qcolor({212, 176, 98}));
            p.drawRoundedRect(QRectF(w * 0.09, h * 0.34, w * 0.14, h * 0.19), 1, 1);
        }
        const double lh = h * r.uniform(0.045, 0.06);
        for (double y = h * 0.12; y < h * 0.86; y += lh * r.uniform(1.7, 2.4))
            draw_text_line(p, w * 0.06, y, lh, 4 + r.below(10), ink, r);
    }
    return img;
}

// ---- Where the card lies --------------------------------------------------------------------

struct Pose {
    cv::Matx33d card_to_photo;  // card millimetres -> continuous photo pixels
    double tilt = 0, rotation = 0;
};

// Rodrigues' formula for a unit axis.
cv::Matx33d rotation_about(cv::Vec3d k, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const cv::Matx33d cross(0, -k[2], k[1], k[2], 0, -k[0], -k[1], k[0], 0);
    return cv::Matx33d::eye() * c + cross * s + (k * k.t()) * (1 - c);
}

cv::Point2d apply(const cv::Matx33d& m, cv::Point2d p) {
    const cv::Vec3d v = m * cv::Vec3d(p.x, p.y, 1);
    return {v[0] / v[2], v[1] / v[2]};
}

// A pinhole camera looks at the card lying flat; every corner stays inside the photo.
Pose place_card(const PhotoRequest& q, Rng& r) {
    const double W = q.size.width(), H = q.size.height(), side = std::min(W, H);
    const double f = std::max(W, H) * r.uniform(0.75, 1.2);
    const cv::Matx33d K(f, 0, W / 2, 0, f, H / 2, 0, 0, 1);
    const double margin = 0.02 * side;
    for (int attempt = 0;; ++attempt) {
        const double shrink = std::pow(0.97, attempt);
        const double fill = r.uniform(q.min_fill, q.max_fill) * shrink;
        const double dist = f * q.card_w_mm / (fill * side);
        Pose pose;
        pose.tilt = r.uniform(0, q.max_tilt_deg);
        pose.rotation = r.uniform(-q.max_rotation_deg, q.max_rotation_deg);
        const double axis = r.uniform(0, 2 * kPi);
        const cv::Matx33d R =
            rotation_about({std::cos(axis), std::sin(axis), 0}, pose.tilt * kPi / 180) *
            rotation_about({0, 0, 1}, pose.rotation * kPi / 180);
        const double u0 = r.uniform(0.25, 0.75) * W, v0 = r.uniform(0.25, 0.75) * H;
        const cv::Vec3d t((u0 - W / 2) * dist / f, (v0 - H / 2) * dist / f, dist);
        const cv::Vec3d origin = t - R * cv::Vec3d(q.card_w_mm / 2, q.card_h_mm / 2, 0);
        const cv::Matx33d plane(R(0, 0), R(0, 1), origin[0], R(1, 0), R(1, 1), origin[1], R(2, 0),
                                R(2, 1), origin[2]);
        pose.card_to_photo = K * plane;
        bool inside = true;
        for (cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(q.card_w_mm, 0),
                              cv::Point2d(0, q.card_h_mm), cv::Point2d(q.card_w_mm, q.card_h_mm)}) {
            const cv::Point2d p = apply(pose.card_to_photo, c);
            inside = inside && p.x > margin && p.x < W - margin && p.y > margin && p.y < H - margin;
        }
        if (inside || attempt > 200) return pose;
    }
}

// Lays the card and its shadow into the photo; glare on glossy cards.
void lay_card(cv::Mat& photo, const QImage& face, const PhotoRequest& q, const Pose& pose,
              double px_per_mm, Rng& r) {
    const cv::Matx33d face_to_mm(q.card_w_mm / face.width(), 0, 0, 0, q.card_h_mm / face.height(),
                                 0, 0, 0, 1);
    // Shadow: offset and softness in card millimetres.
    const double shadow_angle = r.uniform(0, 2 * kPi), shadow_off = r.uniform(0.3, 1.5) * px_per_mm;
    const double shadow_blur = r.uniform(0.5, 2.5) * px_per_mm;
    const double shadow_depth = r.uniform(0.15, 0.45);

    std::vector<cv::Point2f> corners;
    for (cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(q.card_w_mm, 0),
                          cv::Point2d(0, q.card_h_mm), cv::Point2d(q.card_w_mm, q.card_h_mm)})
        corners.push_back(apply(pose.card_to_photo, c));
    const int pad = int(shadow_off + 3 * shadow_blur) + 4;
    const cv::Rect roi =
        (cv::boundingRect(corners) + cv::Size(2 * pad, 2 * pad) - cv::Point(pad, pad)) &
        cv::Rect(0, 0, photo.cols, photo.rows);

    // Pixel indices are continuous positions less one half, on both sides of the warp.
    const cv::Matx33d to_index(1, 0, -0.5 - roi.x, 0, 1, -0.5 - roi.y, 0, 0, 1);
    const cv::Matx33d from_index(1, 0, 0.5, 0, 1, 0.5, 0, 0, 1);
    const cv::Matx33d m = to_index * pose.card_to_photo * face_to_mm * from_index;
    const cv::Mat face_mat(face.height(), face.width(), CV_8UC4,
                           const_cast<uchar*>(face.constBits()), size_t(face.bytesPerLine()));
    cv::Mat warped;
    cv::warpPerspective(face_mat, warped, cv::Mat(m), roi.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar::all(0));

    cv::Mat alpha;
    cv::extractChannel(warped, alpha, 3);
    cv::Mat shadow;
    const cv::Matx23d shift(1, 0, shadow_off * std::cos(shadow_angle), 0, 1,
                            shadow_off * std::sin(shadow_angle));
    cv::warpAffine(alpha, shadow, cv::Mat(shift), alpha.size());
    cv::GaussianBlur(shadow, shadow, cv::Size(), shadow_blur);

    const bool glare = r.chance(0.2);
    const cv::Point2d glare_at = apply(
        pose.card_to_photo, {r.uniform(0.2, 0.8) * q.card_w_mm, r.uniform(0.2, 0.8) * q.card_h_mm});
    const double glare_r = r.uniform(8, 20) * px_per_mm, glare_k = r.uniform(0.25, 0.55);

    cv::Mat area = photo(roi);
    for (int y = 0; y < roi.height; ++y) {
        uchar* p = area.ptr<uchar>(y);
        const cv::Vec4b* c = warped.ptr<cv::Vec4b>(y);
        const uchar* s = shadow.ptr<uchar>(y);
        for (int x = 0; x < roi.width; ++x, p += 3) {
            const float a = c[x][3] / 255.f;
            const float dim = float(1 - shadow_depth * s[x] / 255.0);
            float g = 0;
            if (glare) {
                const double dx = roi.x + x + 0.5 - glare_at.x, dy = roi.y + y + 0.5 - glare_at.y;
                g = float(glare_k * std::exp(-(dx * dx + dy * dy) / (glare_r * glare_r)) * a);
            }
            for (int k = 0; k < 3; ++k) {
                const float v = p[k] * dim * (1 - a) + c[x][k];
                p[k] = cv::saturate_cast<uchar>(v + (255 - v) * g);
            }
        }
    }
}

// ---- Light and camera -------------------------------------------------------------------------

void light(cv::Mat& photo, Rng& r) {
    cv::RNG cr = r.cv_rng();
    const cv::Size lo = reduced(photo.size(), 16);
    const double ga = r.uniform(0, 2 * kPi), from = r.uniform(0.55, 0.95),
                 to = r.uniform(0.95, 1.12);
    const double vignette = r.uniform(0, 0.25);
    cv::Mat factor(lo, CV_32F);
    const double cx = lo.width / 2.0, cy = lo.height / 2.0, reach = std::hypot(cx, cy);
    for (int y = 0; y < lo.height; ++y)
        for (int x = 0; x < lo.width; ++x) {
            const double t =
                0.5 + ((x - cx) * std::cos(ga) + (y - cy) * std::sin(ga)) / (2 * reach);
            const double rr = std::hypot(x - cx, y - cy) / reach;
            factor.at<float>(y, x) = float((from + (to - from) * t) * (1 - vignette * rr * rr));
        }
    if (r.chance(0.45)) {  // the shadow of the hand or phone taking the photo
        std::vector<cv::Point> poly;
        const double mx = lo.width, my = lo.height;
        const double c0x = r.uniform(-0.3, 1.3) * mx, c0y = r.uniform(-0.3, 1.3) * my;
        const double size = r.uniform(0.3, 0.7) * std::max(mx, my);
        for (int k = 0; k < 5; ++k) {
            const double a = 2 * kPi * k / 5 + r.uniform(-0.4, 0.4);
            const double d = size * r.uniform(0.6, 1.0);
            poly.emplace_back(int(c0x + d * std::cos(a)), int(c0y + d * std::sin(a)));
        }
        cv::Mat mask(lo, CV_32F, cv::Scalar(0));
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(1.0));
        cv::GaussianBlur(mask, mask, cv::Size(), r.uniform(0.005, 0.03) * mx + 0.5);
        factor = factor.mul(1.0f - float(r.uniform(0.2, 0.45)) * mask);
    }
    shade(photo, factor);
    (void)cr;
}

void camera(cv::Mat& photo, Rng& r) {
    cv::GaussianBlur(photo, photo, cv::Size(), r.uniform(0.5, 1.4));
    cv::RNG cr = r.cv_rng();
    cv::Mat noise(photo.size(), CV_16SC3);
    cr.fill(noise, cv::RNG::NORMAL, 0.0, r.uniform(1.5, 4.0));
    cv::add(photo, noise, photo, cv::noArray(), CV_8U);
}

QByteArray jpeg_file(const QImage& img, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", quality);
    return bytes;
}

}  // namespace

const char* surface_name(Surface s) {
    switch (s) {
        case Surface::wood:
            return "wood";
        case Surface::paper:
            return "paper";
        case Surface::cloth:
            return "cloth";
        case Surface::table:
            break;
        case Surface::checks:
            return "checks";
        case Surface::stripes:
            return "stripes";
        case Surface::white_paper:
            return "white paper";
        case Surface::light_wood:
            return "light wood";
        case Surface::dark_grain:
            return "dark grain";
        case Surface::printed:
            return "printed";
    }
    return "table";
}

std::optional<Surface> surface_named(const QString& name) {
    for (const auto& set :
         {std::span<const Surface>(kSurfaces), std::span<const Surface>(kHardSurfaces)})
        for (Surface s : set)
            if (name == QLatin1String(surface_name(s))) return s;
    return std::nullopt;
}

double CardPhoto::corner_error_mm(int i, QPointF found) const {
    const cv::Matx33d h(photo_to_card.data());
    const cv::Point2d on_card = apply(h, {found.x(), found.y()});
    const cv::Point2d truth = apply(h, {(*corners)[i].x(), (*corners)[i].y()});
    return std::hypot(on_card.x - truth.x, on_card.y - truth.y);
}

QString CardPhoto::describe() const {
    if (!corners) return QStringLiteral("%1, no card").arg(surface_name(surface));
    return QStringLiteral("%1, %2 card, tilt %3°, rotation %4°, %5 px/mm")
        .arg(surface_name(surface), dark_card ? "dark" : "light")
        .arg(tilt_deg, 0, 'f', 1)
        .arg(rotation_deg, 0, 'f', 1)
        .arg(px_per_mm, 0, 'f', 1);
}

CardPhoto make_card_photo(const PhotoRequest& q) {
    Rng r(q.seed);
    CardPhoto out;
    const Surface drawn = q.hard_desks ? kHardSurfaces[r.below(int(kHardSurfaces.size()))]
                                       : kSurfaces[r.below(int(kSurfaces.size()))];
    out.surface = q.surface.value_or(drawn);
    const bool dark_drawn = r.chance(0.4);
    out.dark_card = q.dark_card.value_or(
        out.surface == Surface::dark_grain                                          ? true
        : out.surface == Surface::white_paper || out.surface == Surface::light_wood ? false
                                                                                    : dark_drawn);
    const cv::Size size(q.size.width(), q.size.height());
    cv::Mat photo = surface_image(out.surface, size, r);

    const Pose pose = place_card(q, r);
    const cv::Point2d o = apply(pose.card_to_photo, {0, 0});
    const cv::Point2d x1 = apply(pose.card_to_photo, {q.card_w_mm, 0});
    const double scene_px_per_mm = std::hypot(x1.x - o.x, x1.y - o.y) / q.card_w_mm;
    std::vector<cv::Point2f> outline;
    for (cv::Point2d m : {cv::Point2d(0, 0), cv::Point2d(q.card_w_mm, 0),
                          cv::Point2d(q.card_w_mm, q.card_h_mm), cv::Point2d(0, q.card_h_mm)})
        outline.push_back(apply(pose.card_to_photo, m));
    const cv::Scalar desk =
        cv::mean(photo(cv::boundingRect(outline) & cv::Rect(0, 0, photo.cols, photo.rows)));
    draw_clutter(photo, scene_px_per_mm, outline, r);

    if (q.card) {
        const double face_scale = std::clamp(scene_px_per_mm, 4.0, 30.0);
        const QImage face = render_card(q, face_scale, out.dark_card,
                                        Rgb(float(desk[0]), float(desk[1]), float(desk[2])), r);
        lay_card(photo, face, q, pose, scene_px_per_mm, r);
        std::array<QPointF, 4> c;
        int i = 0;
        for (cv::Point2d m : {cv::Point2d(0, 0), cv::Point2d(q.card_w_mm, 0),
                              cv::Point2d(0, q.card_h_mm), cv::Point2d(q.card_w_mm, q.card_h_mm)}) {
            const cv::Point2d p = apply(pose.card_to_photo, m);
            c[i++] = QPointF(p.x, p.y);
        }
        out.corners = c;
        const cv::Matx33d inv = pose.card_to_photo.inv();
        std::copy(inv.val, inv.val + 9, out.photo_to_card.begin());
        out.tilt_deg = pose.tilt;
        out.rotation_deg = pose.rotation;
        // Shoelace area of tl, tr, br, bl.
        const QPointF ring[4] = {c[0], c[1], c[3], c[2]};
        double area = 0;
        for (int k = 0; k < 4; ++k)
            area += ring[k].x() * ring[(k + 1) % 4].y() - ring[(k + 1) % 4].x() * ring[k].y();
        out.px_per_mm = std::sqrt(std::fabs(area) / 2 / (q.card_w_mm * q.card_h_mm));
    }

    light(photo, r);
    camera(photo, r);
    const QImage view(photo.data, photo.cols, photo.rows, int(photo.step), QImage::Format_RGB888);
    const int quality = q.jpeg_quality < 0 ? 72 + r.below(21) : q.jpeg_quality;
    if (quality > 0) {
        out.encoded = jpeg_file(view, quality);
        out.image = QImage::fromData(out.encoded, "JPG").convertToFormat(QImage::Format_RGB888);
    } else {
        out.image = view.copy();
    }
    return out;
}

}  // namespace plenvor::synthetic

// Measures the card on the first page of a PDF the program saved: the page is drawn at 300 dpi,
// the upper document is the non-white box of the page's upper half, the desk is the colour of
// that box's outer ring, and the card's left and right (top and bottom) edges are where the
// middle rows (columns) first leave the desk's colour from either side. Prints the card's size
// and exits 0 when it is within `tolerance` pixels of WIDTH x HEIGHT millimetres, 1 otherwise.
// Usage: measure_card_on_page PAGE.pdf WIDTH_MM HEIGHT_MM TOLERANCE_PX
#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "io/source_import.h"

namespace {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb at(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + 3 * x;
    return {double(p[0]), double(p[1]), double(p[2])};
}

double distance(Rgb a, Rgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

bool white(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + 3 * x;
    return p[0] > 245 && p[1] > 245 && p[2] > 245;
}

// The box of the pixels that are not white, in rows [0, rows).
QRect document_box(const QImage& img, int rows) {
    int l = img.width(), t = rows, r = -1, b = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!white(img, x, y)) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// The mean colour of the ring from 3 to 10 pixels inside `box`.
Rgb desk_colour(const QImage& img, QRect box) {
    Rgb sum;
    int n = 0;
    const QRect outer = box.adjusted(3, 3, -3, -3), inner = box.adjusted(10, 10, -10, -10);
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y)) {
                const Rgb c = at(img, x, y);
                sum.r += c.r, sum.g += c.g, sum.b += c.b;
                ++n;
            }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// The first step from `from` towards `to` (exclusive) at which four pixels in a row are far from
// the desk: the card's edge along that line; -1 when there is none.
int edge(const QImage& img, QPoint from, QPoint step, int steps, Rgb desk) {
    int run = 0;
    for (int i = 0; i < steps; ++i) {
        const QPoint p = from + i * step;
        run = distance(at(img, p.x(), p.y()), desk) > 60 ? run + 1 : 0;
        if (run == 4) return i - 3;
    }
    return -1;
}

double median(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: measure_card_on_page PAGE.pdf WIDTH_MM HEIGHT_MM TOLERANCE_PX\n");
        return 2;
    }
    QImage page;
    try {
        page = plenvor::open_source_image(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "measure_card_on_page: %s\n", e.what());
        return 1;
    }
    const QRect box = document_box(page, page.height() / 2);
    if (box.isEmpty() || box.width() < 100 || box.height() < 100) {
        std::fprintf(stderr, "measure_card_on_page: no document in the upper half\n");
        return 1;
    }
    const Rgb desk = desk_colour(page, box);
    std::vector<int> widths, heights;
    for (int y = box.top() + box.height() / 3; y <= box.bottom() - box.height() / 3; ++y) {
        const int l = edge(page, {box.left(), y}, {1, 0}, box.width(), desk);
        const int r = edge(page, {box.right(), y}, {-1, 0}, box.width(), desk);
        if (l >= 0 && r >= 0) widths.push_back(box.width() - l - r);
    }
    for (int x = box.left() + box.width() / 3; x <= box.right() - box.width() / 3; ++x) {
        const int t = edge(page, {x, box.top()}, {0, 1}, box.height(), desk);
        const int b = edge(page, {x, box.bottom()}, {0, -1}, box.height(), desk);
        if (t >= 0 && b >= 0) heights.push_back(box.height() - t - b);
    }
    const double w = median(widths), h = median(heights);
    const double want_w = std::atof(argv[2]) / 25.4 * 300, want_h = std::atof(argv[3]) / 25.4 * 300;
    const double tolerance = std::atof(argv[4]);
    std::printf(
        "page %dx%d, document %dx%d at (%d,%d), card %.0f x %.0f px (%.2f x %.2f mm), "
        "expected %.1f x %.1f px\n",
        page.width(), page.height(), box.width(), box.height(), box.x(), box.y(), w, h,
        w / 300 * 25.4, h / 300 * 25.4, want_w, want_h);
    return std::abs(w - want_w) <= tolerance && std::abs(h - want_h) <= tolerance ? 0 : 1;
}

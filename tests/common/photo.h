#pragma once
// Photo-like pictures for the import tests and the end-to-end runs, and how close two results are.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>

// Smooth colour with a soft-edged disc and noise in every pixel; `seed` varies the colours.
inline QImage photo(int w, int h, int seed = 0) {
    QImage img(w, h, QImage::Format_RGB888);
    quint32 state = 12345u + quint32(seed);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 29) - 4;
            const double dx = x - w * 0.4, dy = y - h * 0.55;
            const double disc = std::clamp((w * 0.25 - std::sqrt(dx * dx + dy * dy)) / 3, 0.0, 1.0);
            const int v[3] = {int(60 + 30 * seed + 150.0 * x / w + 40 * disc),
                              int(90 + 100.0 * y / h - 60 * disc),
                              int(180 - 20 * seed - 120.0 * (x + y) / (w + h) + 50 * disc)};
            for (int c = 0; c < 3; ++c) row[3 * x + c] = uchar(std::clamp(v[c] + noise, 0, 255));
        }
    }
    return img;
}

// PSNR of `area` of two RGB888 images, in dB.
inline double psnr_in(const QImage& a, const QImage& b, QRect area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = 3 * area.left(); x < 3 * (area.right() + 1); ++x) {
            const double d = double(a.constScanLine(y)[x]) - b.constScanLine(y)[x];
            sum += d * d;
        }
    const double mse = sum / (3.0 * area.width() * area.height());
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

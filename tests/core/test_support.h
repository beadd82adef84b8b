#pragma once
// Small images made on the fly for the core tests.
#include <QImage>
#include <cstdint>

namespace plenvor::test {

inline QImage solid(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(colour));
    return img;
}

// Deterministic noise, so a test that compares two results sees every pixel matter.
inline QImage noise(int w, int h, uint32_t seed = 1) {
    QImage img(w, h, QImage::Format_RGB888);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int i = 0; i < w * 3; ++i) {
            state = state * 1664525u + 1013904223u;
            p[i] = uchar(state >> 24);
        }
    }
    return img;
}

inline QRgb pixel(const QImage& img, int x, int y) {
    const uchar* p = img.constScanLine(y) + x * 3;
    return qRgb(p[0], p[1], p[2]);
}

}  // namespace plenvor::test

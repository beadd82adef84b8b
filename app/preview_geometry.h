#pragma once
// Where an image goes on a canvas: scaled to touch two opposite edges (enlarged as well as
// shrunk), centred. Sizes are truncated and halves drop the remainder, so the display matches
// the page geometry's rounding rules.
#include <QPoint>
#include <QSize>
#include <algorithm>

namespace plenvor {

struct FitRect {
    QSize size;       // canvas pixels, each side at least 1
    QPoint top_left;  // canvas pixels
};

// r = min(cw / iw, ch / ih); size = (int(iw * r), int(ih * r)); top-left = ((cw - w) / 2,
// (ch - h) / 2). A side that truncates to 0 (a sliver of an image) is shown 1 pixel wide so
// that it can still be resized and drawn.
inline FitRect fit_in_canvas(QSize img, QSize canvas) {
    const double r =
        std::min(double(canvas.width()) / img.width(), double(canvas.height()) / img.height());
    const int w = std::max(1, int(img.width() * r));
    const int h = std::max(1, int(img.height() * r));
    return {{w, h}, {(canvas.width() - w) / 2, (canvas.height() - h) / 2}};
}

}  // namespace plenvor

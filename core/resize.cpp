#include "resize.h"

namespace plenvor {

// Placeholder until the separable Lanczos kernel lands.
QImage resize_lanczos(const QImage& img, int w, int h) {
    return img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

}  // namespace plenvor

#include "core/rgb888.h"

#include <string>

#include "core/image_alloc.h"

namespace plenvor {

QImage to_rgb888(const QImage& img) {
    if (img.format() == QImage::Format_RGB888) return img;
    // Drop alpha without compositing: unpremultiply first so stored colours come back as
    // stored, then discard the channel.
    const std::string task = "转换图片格式";
    QImage plain = img;
    if (plain.hasAlphaChannel()) {
        plain = qt_image_result(img.size(), task,
                                [&] { return plain.convertToFormat(QImage::Format_ARGB32); });
    }
    return qt_image_result(img.size(), task,
                           [&] { return plain.convertToFormat(QImage::Format_RGB888); });
}

}  // namespace plenvor

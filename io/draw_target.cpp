#include "io/draw_target.h"

#include <cstring>

#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/source_import.h"

namespace plenvor {

DrawTarget::DrawTarget(MuPdfContext& mu, fz_irect box, fz_matrix transform) : mu_(mu) {
    img_ = new_decode_target(box.x1 - box.x0, box.y1 - box.y0);
    // MuPDF draws straight into the image when its rows are packed as MuPDF packs them
    // (width * 3 a multiple of 4), saving a second page-sized buffer and a copy.
    direct_ = img_.bytesPerLine() == qsizetype(img_.width()) * 3;
    unsigned char* samples = direct_ ? img_.bits() : nullptr;
    const bool ok = mu_.attempt([&](fz_context* ctx) {
        pix_ = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, nullptr, 0, samples);
        fz_clear_pixmap_with_value(ctx, pix_, 0xFF);
        dev_ = fz_new_draw_device(ctx, transform, pix_);
    });
    if (!ok) {
        fz_drop_pixmap(mu_.get(), pix_);
        throw ImportError(mu_.error());
    }
}

DrawTarget::~DrawTarget() {
    fz_context* ctx = mu_.get();  // dropping never throws
    fz_drop_device(ctx, dev_);
    fz_drop_pixmap(ctx, pix_);
}

QImage DrawTarget::finish() {
    if (!mu_.attempt([&](fz_context* ctx) { fz_close_device(ctx, dev_); }))
        throw ImportError(mu_.error());
    if (!direct_) {
        fz_context* ctx = mu_.get();
        const unsigned char* src = fz_pixmap_samples(ctx, pix_);
        const qsizetype src_stride = fz_pixmap_stride(ctx, pix_);
        for (int y = 0; y < img_.height(); ++y)
            std::memcpy(img_.scanLine(y), src + src_stride * y, size_t(img_.width()) * 3);
    }
    return std::move(img_);
}

}  // namespace plenvor

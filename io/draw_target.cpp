#include "io/draw_target.h"

#include <new>

#include "core/image_alloc.h"
#include "io/decoders.h"
#include "io/mupdf_context.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

// A w x h RGB image whose rows are 3 * round_up(w, 4) bytes apart: a whole number of pixels
// that is also a multiple of 4 bytes, so that a MuPDF pixmap (whose rows are packed) can cover
// the same memory. The image shares the memory of a wider one, kept until the image is dropped.
QImage image_with_pixel_stride(int w, int h) {
    const int padded = (w + 3) & ~3;
    QImage wide = new_decode_target(padded, h);
    if (padded == w) return wide;
    auto* owner = new (std::nothrow) QImage(std::move(wide));
    if (!owner) throw OutOfMemory(image_task("解码图片", w, h));
    uchar* data = owner->bits();  // the only reference: no copy is made
    QImage view;
    try {
        view = QImage(
            data, w, h, owner->bytesPerLine(), QImage::Format_RGB888,
            [](void* info) { delete static_cast<QImage*>(info); }, owner);
    } catch (const std::bad_alloc&) {
    }
    if (view.isNull()) {
        delete owner;
        throw OutOfMemory(image_task("解码图片", w, h));
    }
    return view;
}

}  // namespace

DrawTarget::DrawTarget(MuPdfContext& mu, fz_irect box, fz_matrix transform) : mu_(mu) {
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    img_ = image_with_pixel_stride(w, h);
    // MuPDF draws straight into the image: a pixmap as wide as the image's rows holds its
    // memory, and the page is drawn into the part of it that is the page's box, so drawing
    // sees exactly that box and no page-sized buffer or copy is needed besides the image.
    const int row_pixels = int(img_.bytesPerLine() / 3);
    fz_irect rows = box;
    rows.x1 = box.x0 + row_pixels;
    const bool ok = mu_.attempt([&](fz_context* ctx) {
        whole_ = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), rows, nullptr, 0,
                                                  img_.bits());
        fz_clear_pixmap_with_value(ctx, whole_, 0xFF);
        pix_ = row_pixels == w ? fz_keep_pixmap(ctx, whole_)
                               : fz_new_pixmap_from_pixmap(ctx, whole_, &box);
        dev_ = fz_new_draw_device(ctx, transform, pix_);
    });
    if (!ok) {
        fz_drop_pixmap(mu_.get(), pix_);
        fz_drop_pixmap(mu_.get(), whole_);
        throw ImportError(mu_.error());
    }
}

DrawTarget::~DrawTarget() {
    fz_context* ctx = mu_.get();  // dropping never throws
    fz_drop_device(ctx, dev_);
    fz_drop_pixmap(ctx, pix_);
    fz_drop_pixmap(ctx, whole_);
}

QImage DrawTarget::finish() {
    if (!mu_.attempt([&](fz_context* ctx) { fz_close_device(ctx, dev_); }))
        throw ImportError(mu_.error());
    return std::move(img_);
}

}  // namespace plenvor

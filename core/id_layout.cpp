#include "id_layout.h"

#include <algorithm>

#include "errors.h"
#include "resize.h"
#include "watermark.h"

namespace plenvor {
namespace {

// Halvings round down, also below zero: a pair wider than the page must start left of it by
// the whole overhang, not one pixel less.
constexpr int kGap = mm2px(3);                 // between the two documents of "col", "row2"
constexpr int kCentreX = A4W / 2;              // 1240
constexpr int kUpperY = A4H / 4 + MARGIN_PX;   // 935, one document alone in "col"/"row2"
constexpr int kTopY = slot::half_top.y;        // 906
constexpr int kBottomY = slot::half_bottom.y;  // 2600

void centre_at(QImage& page, const QImage& img, int cx, int cy) {
    paste_at(page, img, cx - floor_half(img.width()), cy - floor_half(img.height()));
}

// A page to lay out on: the buffer the taker gave back, made white, else a new blank page.
QImage blank_page(QImage buffer) {
    if (buffer.isNull()) return a4_blank();
    fill_white(buffer);
    return buffer;
}

}  // namespace

QImage id_scale_to_1to1(const QImage& img, Size target) {
    if (img.width() == target.w && img.height() == target.h) return img;
    return resize_lanczos(to_rgb888(img), target.w, target.h);
}

QImage id_page_document(const QImage& img, Size target, const QString& watermark) {
    QImage scaled = id_scale_to_1to1(img, target);
    const QString text = watermark.trimmed();
    if (!text.isEmpty()) scaled = add_watermark(scaled, text);
    return scaled;
}

int id_documents_placed(int n, IdMode mode) { return mode == IdMode::multi ? n : std::min(n, 2); }

void lay_out_id_pages(const std::vector<QImage>& im, IdMode mode, const PageTaker& take) {
    if (im.empty()) throw UserInputError("请至少导入一张证件图片。");
    const size_t n = im.size();
    if (mode == IdMode::col || mode == IdMode::row2) {
        QImage page = a4_blank();
        if (n == 1) {
            centre_at(page, im[0], kCentreX, kUpperY);
        } else if (mode == IdMode::col) {
            const int total_w = im[0].width() + kGap + im[1].width();
            const int x0 = kCentreX - floor_half(total_w);
            const int x1 = x0 + im[0].width() + kGap;
            // Both share the top edge taken from the first document's height.
            const int y = floor_half(A4H / 2 - im[0].height()) + MARGIN_PX;
            paste_at(page, im[0], x0, y);
            paste_at(page, im[1], x1, y);
        } else {
            const int total_h = im[0].height() + kGap + im[1].height();
            const int y0 = floor_half(A4H / 2 - total_h) + MARGIN_PX;
            const int y1 = y0 + im[0].height() + kGap;
            centre_at(page, im[0], kCentreX, y0 + floor_half(im[0].height()));
            centre_at(page, im[1], kCentreX, y1 + floor_half(im[1].height()));
        }
        take(std::move(page));
        return;
    }
    if (mode == IdMode::single) {
        QImage page = a4_blank();
        centre_at(page, im[0], kCentreX, kTopY);
        if (n >= 2) centre_at(page, im[1], kCentreX, kBottomY);
        take(std::move(page));
        return;
    }
    QImage buffer;
    for (size_t i = 0; i < n; i += 2) {
        QImage page = blank_page(std::move(buffer));
        centre_at(page, im[i], kCentreX, kTopY);
        if (i + 1 < n) centre_at(page, im[i + 1], kCentreX, kBottomY);
        buffer = take(std::move(page));
    }
}

PageList id_pages(const std::vector<QImage>& documents, IdMode mode, const QString& watermark,
                  Size target) {
    std::vector<QImage> made;
    for (const QImage& doc : documents)
        if (!doc.isNull()) made.push_back(id_page_document(doc, target, watermark));
    PageList pages;
    lay_out_id_pages(made, mode, [&pages](QImage page) {
        pages.push_back(std::move(page));
        return QImage();
    });
    return pages;
}

}  // namespace plenvor

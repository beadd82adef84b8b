// OFD files: one page of document 1, read into plain data, measured from its physical box, then
// drawn by MuPDF like a PDF page.
#include <cmath>

#include "core/geometry.h"
#include "io/decoders.h"
#include "io/draw_target.h"
#include "io/mupdf_context.h"
#include "io/mupdf_reasons.h"
#include "io/ofd_budget.h"
#include "io/ofd_draw.h"
#include "io/ofd_package.h"
#include "io/ofd_page.h"
#include "io/source_import.h"

namespace plenvor {

namespace {

// The page's pixel size at `dpi`: millimetres × dpi / 25.4, truncated. Refuses an empty page
// and one above MAX_IMAGE_PIXELS before anything is drawn.
fz_irect measure(const ofd::Page& page, int number, int dpi) {
    if (!(page.w_mm > 0) || !(page.h_mm > 0) || !std::isfinite(page.w_mm * page.h_mm))
        refuse(QStringLiteral("OFD 第 %1 页的尺寸无效：%2 × %3 毫米")
                   .arg(number)
                   .arg(page.w_mm)
                   .arg(page.h_mm));
    // The small allowance keeps 25.4 mm at 300 dpi from coming out as 299.99999... pixels.
    const double w = std::floor(page.w_mm * dpi / MM_PER_INCH + 1e-6);
    const double h = std::floor(page.h_mm * dpi / MM_PER_INCH + 1e-6);
    if (w < 1 || h < 1)
        refuse(QStringLiteral("OFD 第 %1 页在 %2 dpi 下不足 1 像素").arg(number).arg(dpi));
    if (w * h > double(MAX_IMAGE_PIXELS)) {
        refuse(QStringLiteral("OFD 第 %1 页在 %2 dpi 下为 %3 × %4 像素，超过 %5 像素的上限")
                   .arg(number)
                   .arg(dpi)
                   .arg(w, 0, 'f', 0)
                   .arg(h, 0, 'f', 0)
                   .arg(pixel_limit_text()));
    }
    return {0, 0, int(w), int(h)};
}

}  // namespace

DocumentPage ofd_page_image(const QString& path, int index, int dpi) {
    MuPdfContext mu;  // one per call: calls on different threads stay independent
    ofd::Package package(mu, path);
    ofd::Budget budget;
    int pages = 0;
    const ofd::Page page = ofd::read_page(package, budget, index, 0, &pages);
    const int number = index + 1;
    DrawTarget target(mu, measure(page, number, dpi), fz_identity);
    const double s = dpi / MM_PER_INCH;
    {
        const MuPdfContext::TimeLimit limit(mu);
        ofd::draw_page(mu, target.device(), page,
                       ofd::concat(ofd::translate(-page.x_mm, -page.y_mm), ofd::scale(s, s)));
    }
    const QString what = QStringLiteral("OFD 第 %1 页").arg(number);
    refuse_if_over_budget(mu, what);
    QImage image = target.finish();
    // An image or layer that did not fit MuPDF's heap was left out: the page is not the file's.
    refuse_if_over_budget(mu, what);
    return {std::move(image), pages};
}

QImage ofd_to_image(const QString& path, int dpi) { return ofd_page_image(path, 0, dpi).image; }

int ofd_page_count(const QString& path) {
    MuPdfContext mu;
    ofd::Package package(mu, path);
    return ofd::page_count(package);
}

}  // namespace plenvor

// The page generators of the invoice and ticket tabs: the tab's images and mode, read at the
// moment of the call, handed to the page layouts.
#include "app/app.h"
#include "core/page_layout.h"

namespace plenvor {

namespace {
std::vector<QImage> images_of(const SourceList& items) {
    std::vector<QImage> out;
    out.reserve(items.size());
    for (const auto& it : items) out.push_back(it.image);
    return out;
}
}  // namespace

PageList App::_inv_gen_pages() {
    return invoice_pages(images_of(invoices), _inv_mode.toStdString());
}

PageList App::_tr_generate_pages() {
    return ticket_pages(images_of(trains), _tr_mode.toStdString());
}

}  // namespace plenvor

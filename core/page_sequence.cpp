#include "core/page_sequence.h"

namespace plenvor {

PageSequence::PageSequence(PageList pages) {
    recipes_.reserve(pages.size());
    for (QImage& made : pages)
        recipes_.emplace_back([made = std::move(made)](QImage& page) { page = made; });
}

QImage PageSequence::page(int i) const {
    QImage page;
    make(i, page);
    return page;
}

PageList PageSequence::all() const {
    PageList pages;
    pages.reserve(recipes_.size());
    for (int i = 0; i < size(); ++i) pages.push_back(page(i));
    return pages;
}

}  // namespace plenvor

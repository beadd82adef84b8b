#pragma once
// A run of pages made one at a time, when each is wanted. Showing, printing or saving a long
// run this way holds a page or a few, never all of them: 50 A4 pages are 1.3 GB of pixels.
//
// Each page is a recipe that holds what it is made from (the documents it places, their pixels
// shared, not copied), so a page comes out as it was when the run was planned even after the
// tab's list has changed, and dropping a page's recipe releases what only that page used.
#include <QImage>
#include <functional>
#include <vector>

#include "core/image_ops.h"

namespace plenvor {

class PageSequence {
  public:
    // Makes one page into `page`: its pixels reused when it is an A4 page image already,
    // otherwise a new page. May throw OutOfMemory.
    using Recipe = std::function<void(QImage& page)>;

    PageSequence() = default;
    explicit PageSequence(std::vector<Recipe> recipes) : recipes_(std::move(recipes)) {}
    // Pages already made, handed out as they are (their pixels shared).
    PageSequence(PageList pages);  // implicit: a list of pages is a run of pages

    int size() const { return int(recipes_.size()); }
    bool empty() const { return recipes_.empty(); }
    const Recipe& recipe(int i) const { return recipes_.at(size_t(i)); }

    // Page `i` (0-based) into `page`, as Recipe says.
    void make(int i, QImage& page) const { recipe(i)(page); }
    // Page `i` as an image of its own.
    QImage page(int i) const;
    // Every page at once, for callers that keep them all.
    PageList all() const;

  private:
    std::vector<Recipe> recipes_;
};

// Plans a tab's pages from its state at the moment of the call and returns them unmade;
// throws UserInputError when the user has not given enough to compose.
using PageSequenceGenerator = std::function<PageSequence()>;

}  // namespace plenvor

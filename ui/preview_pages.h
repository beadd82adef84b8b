#pragma once
// The pages of a tab's last preview, kept small.
//
// While the tab's list still holds the documents, a page is made again from them each time it
// is shown: keeping the documents costs nothing the list does not already pay, and the page
// comes out exactly as the preview composed it. Once the list lets go of them (cleared, an item
// removed or turned), the pages would be all that keeps those documents alive, so they are
// encoded as a saved PDF holds them (page_encoding.h), one after another on a worker, and each
// page's documents are released as soon as its page is encoded. No page is kept whole: the
// canvas keeps only its scaled copy of the page on show.
#include <QImage>
#include <memory>
#include <thread>

#include "core/page_sequence.h"

namespace plenvor {

class PreviewPages {
  public:
    PreviewPages();
    ~PreviewPages();  // waits for the page being encoded, if one is
    PreviewPages(const PreviewPages&) = delete;
    PreviewPages& operator=(const PreviewPages&) = delete;

    // Releases the pages held so far, then keeps `pages`.
    void replace(PageSequence pages);
    // Releases every page; the cache is empty afterwards.
    void clear();

    size_t size() const;
    bool empty() const { return size() == 0; }

    // Page `i` (0-based) as an image of its own: made from its documents, or decoded once it
    // was encoded. Throws OutOfMemory.
    QImage page(int i) const;

    // The tab's list no longer holds every document these pages were made from: encode the
    // pages and release the documents. Returns at once; the work runs on a worker (on the
    // calling thread when no thread can be started).
    void keep_encoded();

    // Pages whose documents are still held, for tests; 0 once keep_encoded() has finished.
    int pages_holding_documents() const;

  private:
    struct State;
    void stop_encoding();
    std::shared_ptr<State> state_;
    std::thread encoder_;
};

}  // namespace plenvor

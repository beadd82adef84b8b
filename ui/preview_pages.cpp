#include "ui/preview_pages.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "core/image_alloc.h"
#include "core/thread_start.h"
#include "io/page_decoding.h"
#include "io/page_encoding.h"

namespace plenvor {

struct PreviewPages::State {
    mutable std::mutex mutex;
    // Per page: its recipe while its documents are held, else its encoded form.
    std::vector<PageSequence::Recipe> recipes;
    std::vector<std::shared_ptr<const EncodedPage>> encoded;
    std::atomic<bool> stop{false};

    // Encodes every page still made from its documents, releasing them page by page. A page
    // that cannot be encoded (memory ran out) keeps its documents, and the pages stay right:
    // only the memory is not given back.
    void encode_all() {
        QImage buffer;  // one page's pixels, reused for every page
        // The pages are not replaced or cleared while this runs: both stop it first.
        const size_t count = recipes_size();
        for (size_t i = 0; i < count && !stop; ++i) {
            PageSequence::Recipe recipe;
            {
                const std::lock_guard lock(mutex);
                recipe = recipes[i];
            }
            if (!recipe) continue;
            try {
                recipe(buffer);
                auto page = std::make_shared<const EncodedPage>(encode_page(buffer));
                const std::lock_guard lock(mutex);
                encoded[i] = std::move(page);
                recipes[i] = nullptr;
            } catch (...) {
                return;
            }
        }
        // The documents and pages released above are kept mapped for images to come; a stale
        // preview is where a run ends, so they go back to the system.
        buffer = QImage();
        if (!stop) release_unused_image_memory();
    }

    size_t recipes_size() const {
        const std::lock_guard lock(mutex);
        return recipes.size();
    }
};

PreviewPages::PreviewPages() : state_(std::make_shared<State>()) {}

PreviewPages::~PreviewPages() { stop_encoding(); }

void PreviewPages::stop_encoding() {
    state_->stop = true;
    if (encoder_.joinable()) encoder_.join();
    state_->stop = false;
}

void PreviewPages::replace(PageSequence pages) {
    clear();
    const std::lock_guard lock(state_->mutex);
    state_->recipes.reserve(size_t(pages.size()));
    for (int i = 0; i < pages.size(); ++i) state_->recipes.push_back(pages.recipe(i));
    state_->encoded.resize(state_->recipes.size());
}

void PreviewPages::clear() {
    stop_encoding();
    const std::lock_guard lock(state_->mutex);
    state_->recipes.clear();
    state_->encoded.clear();
}

size_t PreviewPages::size() const {
    const std::lock_guard lock(state_->mutex);
    return state_->recipes.size();
}

QImage PreviewPages::page(int i) const {
    PageSequence::Recipe recipe;
    std::shared_ptr<const EncodedPage> encoded;
    {
        const std::lock_guard lock(state_->mutex);
        recipe = state_->recipes.at(size_t(i));
        encoded = state_->encoded.at(size_t(i));
    }
    if (!recipe) return decode_page(*encoded);
    QImage page;
    recipe(page);
    return page;
}

void PreviewPages::keep_encoded() {
    if (encoder_.joinable()) return;  // already going through every page
    encoder_ = try_start_thread([state = state_] { state->encode_all(); });
    if (!encoder_.joinable()) state_->encode_all();
}

int PreviewPages::pages_holding_documents() const {
    const std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const auto& recipe : state_->recipes) n += recipe != nullptr;
    return n;
}

}  // namespace plenvor

#include "image_mappings.h"

#include <sys/mman.h>

#include <cstdint>
#include <deque>
#include <mutex>

namespace plenvor::detail {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// The mappings kept, oldest first, and their total size. Images are released on whichever
// thread drops the last reference, so every access holds the lock.
struct Kept {
    std::mutex mutex;
    std::deque<ImageMapping> mappings;
    size_t bytes = 0;
};

// Never destroyed: an image held in a static may be released after every static destructor
// has run, and must still find the list.
Kept& kept() {
    static Kept* k = new Kept;
    return *k;
}

// A kept mapping fits a request of `rounded` bytes when it wastes at most a quarter of it.
bool fits(const ImageMapping& m, size_t rounded) {
    return m.size >= rounded && m.size - rounded <= rounded / 4;
}

ImageMapping map_fresh(size_t rounded) {
    // Map enough to start on a 2 MiB boundary, then give back the unused head and tail.
    const size_t mapped = rounded + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return {};
    auto* base = static_cast<unsigned char*>(raw);
    const size_t head = (kHugePage - reinterpret_cast<uintptr_t>(base) % kHugePage) % kHugePage;
    if (head) munmap(base, head);
    if (mapped - head > rounded) munmap(base + head + rounded, mapped - head - rounded);
    void* data = base + head;
    madvise(data, rounded, MADV_HUGEPAGE);  // only advice: failure leaves normal pages
    return {data, rounded};
}

}  // namespace

ImageMapping take_image_mapping(size_t bytes) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    {
        Kept& k = kept();
        const std::lock_guard lock(k.mutex);
        for (auto it = k.mappings.begin(); it != k.mappings.end(); ++it) {
            if (!fits(*it, rounded)) continue;
            const ImageMapping m = *it;
            k.mappings.erase(it);
            k.bytes -= m.size;
            return m;
        }
    }
    ImageMapping m = map_fresh(rounded);
    if (!m.data) {  // memory is short: what is kept goes back before giving up
        release_kept_image_mappings();
        m = map_fresh(rounded);
    }
    return m;
}

void give_back_image_mapping(ImageMapping m) {
    if (!m.data) return;
    std::deque<ImageMapping> dropped;
    {
        Kept& k = kept();
        const std::lock_guard lock(k.mutex);
        k.mappings.push_back(m);
        k.bytes += m.size;
        while (k.bytes > kKeptBytes) {
            dropped.push_back(k.mappings.front());
            k.bytes -= k.mappings.front().size;
            k.mappings.pop_front();
        }
    }
    for (const ImageMapping& d : dropped) munmap(d.data, d.size);
}

void release_kept_image_mappings() {
    std::deque<ImageMapping> dropped;
    {
        Kept& k = kept();
        const std::lock_guard lock(k.mutex);
        dropped.swap(k.mappings);
        k.bytes = 0;
    }
    for (const ImageMapping& d : dropped) munmap(d.data, d.size);
}

size_t kept_image_mapping_bytes() {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    return k.bytes;
}

}  // namespace plenvor::detail

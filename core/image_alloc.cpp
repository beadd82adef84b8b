#include "image_alloc.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plenvor {

QImage new_rgb_image(int w, int h) {
#if defined(__linux__)
    constexpr size_t kHugePage = size_t(2) << 20;
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);  // QImage's 4-byte rows
    const size_t bytes = size_t(stride) * size_t(h);
    if (w > 0 && h > 0 && bytes >= 8 * kHugePage) {
        // Map enough to start on a 2 MiB boundary, then give back the unused head and tail.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        const size_t mapped = rounded + kHugePage;
        void* raw =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return {};
        auto* base = static_cast<uchar*>(raw);
        const size_t head = (kHugePage - reinterpret_cast<uintptr_t>(base) % kHugePage) % kHugePage;
        if (head) munmap(base, head);
        if (mapped - head > rounded) munmap(base + head + rounded, mapped - head - rounded);
        uchar* data = base + head;
        madvise(data, rounded, MADV_HUGEPAGE);  // only advice: failure leaves normal pages
        struct Mapping {
            void* data;
            size_t size;
        };
        return QImage(
            data, w, h, stride, QImage::Format_RGB888,
            [](void* info) {
                auto* m = static_cast<Mapping*>(info);
                munmap(m->data, m->size);
                delete m;
            },
            new Mapping{data, rounded});
    }
#endif
    return QImage(w, h, QImage::Format_RGB888);
}

}  // namespace plenvor

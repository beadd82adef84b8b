#include "image_alloc.h"

#include <atomic>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace plenvor {

namespace {
std::atomic<int> fail_at{0};
std::atomic<int> made{0};
}  // namespace

void fail_image_allocation(int n) {
    made = 0;
    fail_at = n;
}

int image_allocations_made() { return made; }

std::string image_task(const std::string& task, int w, int h) {
    return task + "（" + std::to_string(w) + " × " + std::to_string(h) + " 像素）";
}

void detail::count_image_allocation(int w, int h, const std::string& task) {
    const int n = ++made;
    if (n == fail_at) throw OutOfMemory(image_task(task, w, h));
}

QImage new_image(int w, int h, QImage::Format format, const std::string& task) {
    if (w <= 0 || h <= 0) return {};
    return qt_image_result({w, h}, task, [&] { return QImage(w, h, format); });
}

QImage new_rgb_image(int w, int h, const std::string& task) {
#if defined(__linux__)
    constexpr size_t kHugePage = size_t(2) << 20;
    const qsizetype stride = (qsizetype(w) * 3 + 3) & ~qsizetype(3);  // QImage's 4-byte rows
    const size_t bytes = size_t(stride) * size_t(h);
    if (w > 0 && h > 0 && bytes >= 8 * kHugePage) {
        detail::count_image_allocation(w, h, task);
        // Map enough to start on a 2 MiB boundary, then give back the unused head and tail.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        const size_t mapped = rounded + kHugePage;
        void* raw =
            mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw OutOfMemory(image_task(task, w, h));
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
        auto* mapping = new (std::nothrow) Mapping{data, rounded};
        QImage img;
        try {
            if (mapping) {
                img = QImage(
                    data, w, h, stride, QImage::Format_RGB888,
                    [](void* info) {
                        auto* m = static_cast<Mapping*>(info);
                        munmap(m->data, m->size);
                        delete m;
                    },
                    mapping);
            }
        } catch (const std::bad_alloc&) {
        }
        if (img.isNull()) {  // the small header Qt allocates failed: nothing owns the mapping
            delete mapping;
            munmap(data, rounded);
            throw OutOfMemory(image_task(task, w, h));
        }
        return img;
    }
#endif
    return new_image(w, h, QImage::Format_RGB888, task);
}

}  // namespace plenvor

#include "image_alloc.h"

#include <algorithm>
#include <atomic>
#include <new>

#if defined(__linux__)
#include "core/image_mappings.h"
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plenvor {

namespace {
std::atomic<int> fail_at{0};
std::atomic<int> made{0};
#if defined(__linux__)
constexpr size_t kMappedImageBytes = size_t(4) << 20;
#endif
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

void release_unused_image_memory() {
#if defined(__linux__)
    detail::release_kept_image_mappings();
#endif
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QImage new_image(int w, int h, QImage::Format format, const std::string& task) {
    if (w <= 0 || h <= 0) return {};
    return qt_image_result({w, h}, task, [&] { return QImage(w, h, format); });
}

QImage new_rgb_image(int w, int h, const std::string& task) { return new_rgb_image(w, h, 0, task); }

QImage new_rgb_image(int w, int h, size_t bytes, const std::string& task) {
    if (w <= 0 || h <= 0) return {};
    const qsizetype stride = rgb888_stride(w);
    bytes = std::max(bytes, size_t(stride) * size_t(h));
#if defined(__linux__)
    if (bytes >= kMappedImageBytes) {
        detail::count_image_allocation(w, h, task);
        auto* mapping = new (std::nothrow) detail::ImageMapping(detail::take_image_mapping(bytes));
        if (!mapping || !mapping->data) {
            delete mapping;
            throw OutOfMemory(image_task(task, w, h));
        }
        QImage img;
        try {
            img = QImage(
                static_cast<uchar*>(mapping->data), w, h, stride, QImage::Format_RGB888,
                [](void* info) {
                    auto* m = static_cast<detail::ImageMapping*>(info);
                    detail::give_back_image_mapping(*m);
                    delete m;
                },
                mapping);
        } catch (const std::bad_alloc&) {
        }
        if (img.isNull()) {  // the small header Qt allocates failed: nothing owns the mapping
            detail::give_back_image_mapping(*mapping);
            delete mapping;
            throw OutOfMemory(image_task(task, w, h));
        }
        return img;
    }
#endif
    if (bytes == size_t(stride) * size_t(h)) return new_image(w, h, QImage::Format_RGB888, task);
    detail::count_image_allocation(w, h, task);
    auto* data = new (std::nothrow) uchar[bytes];
    if (!data) throw OutOfMemory(image_task(task, w, h));
    QImage img;
    try {
        img = QImage(
            data, w, h, stride, QImage::Format_RGB888,
            [](void* info) { delete[] static_cast<uchar*>(info); }, data);
    } catch (const std::bad_alloc&) {
    }
    if (img.isNull()) {
        delete[] data;
        throw OutOfMemory(image_task(task, w, h));
    }
    return img;
}

}  // namespace plenvor

#pragma once
// Every image the kernels and page layouts make is allocated here, so that memory running out
// is one failure everywhere: OutOfMemory (core/errors.h) naming the task and the size, never a
// null image that a later step would quietly take for an empty page.
#include <QImage>
#include <string>

#include "core/errors.h"

namespace plenvor {

// A new RGB888 image of w x h pixels, contents undefined. `task` says what it is for in the
// user's words ("旋转图片"); the message adds the size. A side of 0 or less gives a null image.
// Throws OutOfMemory.
//
// On Linux images of 4 MiB and more (pages, scans, photos) are made in memory that earlier
// images gave back (core/image_mappings.h): fresh memory costs a page fault per page on first
// touch, more than most work done on a page. Smaller ones, and other systems, get a plain
// QImage, whose memory the allocator reuses.
QImage new_rgb_image(int w, int h, const std::string& task);

// The same in at least `bytes` of memory from the first row on, for a decoder that stages its
// data inside the image itself before the pixels overwrite it.
QImage new_rgb_image(int w, int h, size_t bytes, const std::string& task);

// The bytes from one row of an RGB888 image of width w to the next: rows start on 4 bytes.
constexpr qsizetype rgb888_stride(int w) { return (qsizetype(w) * 3 + 3) & ~qsizetype(3); }

// Hands back to the system the memory that released images still hold: the mappings kept for
// reuse, and on glibc the heap's free pages. For a point where a run is done with its big
// images and goes on to others of other sizes.
void release_unused_image_memory();

// The same for any other format (masks, overlays), from Qt's allocator. Throws OutOfMemory.
QImage new_image(int w, int h, QImage::Format format, const std::string& task);

// Runs one of Qt's image operations that allocates its result (a conversion, copy or mirror),
// which gives a null image when memory runs out, and throws OutOfMemory for `size` instead.
template <typename Make>
QImage qt_image_result(QSize size, const std::string& task, Make&& make);

// The text after "内存不足，无法完成：" for an image of w x h pixels.
std::string image_task(const std::string& task, int w, int h);

// For tests: the `n`th image allocation from now on (1-based, counted over every thread) fails
// as if memory had run out; all others succeed. 0 makes none fail.
void fail_image_allocation(int n);
// Image allocations made since the last fail_image_allocation() call.
int image_allocations_made();

namespace detail {
// Counts one allocation; throws OutOfMemory when the test hook says this one fails.
void count_image_allocation(int w, int h, const std::string& task);
}  // namespace detail

template <typename Make>
QImage qt_image_result(QSize size, const std::string& task, Make&& make) {
    detail::count_image_allocation(size.width(), size.height(), task);
    QImage img = make();
    if (img.isNull() && !size.isEmpty())
        throw OutOfMemory(image_task(task, size.width(), size.height()));
    return img;
}

}  // namespace plenvor

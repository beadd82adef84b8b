#pragma once
// Memory for large images on Linux: anonymous mappings on a 2 MiB boundary, advised as
// transparent huge pages, and kept for reuse when an image is released.
//
// The first touch of fresh memory costs a page fault per page, more than most work done on an
// A4 page, and a batch makes image after image of the same few sizes (scans of one scanner,
// pages, slots). A released mapping is kept, up to kKeptBytes in all, and handed to the next
// request of about its size, already backed by memory.
#include <cstddef>

namespace plenvor::detail {

struct ImageMapping {
    void* data = nullptr;  // null: the system has no memory left
    size_t size = 0;       // a multiple of 2 MiB
};

inline constexpr size_t kKeptBytes = size_t(128) << 20;

// A mapping of at least `bytes`, contents undefined.
ImageMapping take_image_mapping(size_t bytes);

// Keeps `m` for reuse, or unmaps it when keeping it would pass kKeptBytes.
void give_back_image_mapping(ImageMapping m);

// Unmaps every kept mapping; for tests, and before a retry when memory runs out.
void release_kept_image_mappings();

// Bytes kept, unused, right now.
size_t kept_image_mapping_bytes();

}  // namespace plenvor::detail

#pragma once
#include <QImage>

namespace plenvor {

// A new RGB888 image of w x h pixels, contents undefined; a null image when memory runs out.
// The first touch of freshly mapped memory costs more than most work done on a page: about
// 100 ms for an A4 page in 4 KiB page faults. On Linux images of 16 MiB and more (pages, big
// photos) get a mapping of their own on a 2 MiB boundary, advised as transparent huge pages,
// which cuts that cost about tenfold; smaller ones, and other systems, get a plain QImage,
// whose memory the allocator reuses.
QImage new_rgb_image(int w, int h);

}  // namespace plenvor

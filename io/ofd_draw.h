#pragma once
// Drawing an OFD page on a MuPDF device: the one rasteriser PDF pages also go through.
// Internal to io/.
struct fz_device;

namespace plenvor {
class MuPdfContext;
}

namespace plenvor::ofd {

struct Page;
struct Matrix;

// Draws every item of `page`, and of the pages nested in it, with `to_device` taking page
// millimetres to device pixels. Never throws: a font that does not load gives way to an
// installed one, and an image that does not decode or is larger than MAX_IMAGE_PIXELS is left
// out, as is any single item MuPDF fails on; the rest of the page is drawn. Stops early once a
// TimeLimit of `mu` runs out, leaving the caller to refuse the page.
void draw_page(MuPdfContext& mu, fz_device* dev, const Page& page, const Matrix& to_device);

}  // namespace plenvor::ofd

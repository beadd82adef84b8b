#pragma once
// JPX (JPEG 2000) images are decoded by OpenJPEG with memory of its own, outside MuPDF's heap
// and so outside its budget: their size is checked from the codestream's header first. Internal
// to io/.
extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor {

class MuPdfContext;

// Refuses (ImportError) a page that can reach a JPX image whose header claims more pixels than
// MAX_IMAGE_PIXELS, or more decoding memory (4 bytes a sample) than `mu`'s budget. Follows the
// page's objects (resources, forms, annotations; not the page tree) up to a bound.
void refuse_oversized_jpx(MuPdfContext& mu, fz_page* page);

}  // namespace plenvor

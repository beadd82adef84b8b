#pragma once
// A white RGB page for MuPDF's draw device, handed over as an RGB888 QImage: where PDF and OFD
// pages are rasterised. Internal to io/.
#include <QImage>

extern "C" {
#include <mupdf/fitz.h>
}

namespace plenvor {

class MuPdfContext;

class DrawTarget {
  public:
    // A white page covering `box` (device pixels) and a draw device on it that applies
    // `transform` to everything drawn. Throws ImportError when memory or MuPDF fails.
    DrawTarget(MuPdfContext& mu, fz_irect box, fz_matrix transform);
    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    fz_device* device() const { return dev_; }

    // Closes the device and returns the page. Throws ImportError when MuPDF fails.
    QImage finish();

  private:
    MuPdfContext& mu_;
    QImage img_;
    fz_pixmap* whole_ = nullptr;  // the image's memory, rows included beyond the box
    fz_pixmap* pix_ = nullptr;    // the box within it, drawn into
    fz_device* dev_ = nullptr;
};

}  // namespace plenvor

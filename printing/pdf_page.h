#pragma once
// A page image as a one-page PDF for a spooler that takes PDF: the image JPEG-encoded (so a
// 26 MB page travels as a few hundred kilobytes) and placed on a page of the paper's size.
#include <string>

#include "printing/spooler.h"

namespace plenvor::printing {

// A sheet of paper as CUPS describes it: its size and the unprintable margins, in hundredths of
// a millimetre.
struct PaperSize {
    int width = 21000;  // A4
    int length = 29700;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The printable area (paper less margins) in pixels at PRINT_DPI, each side truncated toward
// zero like every other pixel value of the program: A4 without margins is 2480 x 3507.
Size printable_pixels(const PaperSize& paper);

// The whole sheet in pixels at PRINT_DPI, the printable area starting at the left and top
// margins, each value truncated the same way: A4 with 5 mm / 4 mm margins is 2480 x 3507 with
// the printable area at (59, 47). The area's true corner lies up to a pixel beyond that, where
// one_page_pdf measures from, so a placement made on this sheet lands less than a pixel right
// of and below its aim (by 0.013 pt and 0.059 pt for those margins).
Sheet sheet_pixels(const PaperSize& paper);

// The pixels as a baseline JPEG (quality 92, no chroma subsampling). Throws PrintError.
std::string encode_jpeg(const RasterView& img, int quality = 92);

// A PDF with one page of the paper's size showing the iw x ih JPEG `jpeg` drawn into `at`, a
// rectangle in PRINT_DPI pixels of the printable area whose origin is the top-left corner inside
// the margins.
std::string one_page_pdf(const std::string& jpeg, int iw, int ih, const PaperSize& paper,
                         const DeviceRect& at);

}  // namespace plenvor::printing

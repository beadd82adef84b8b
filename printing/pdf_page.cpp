#include "printing/pdf_page.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "io/jpeg_codec.h"

namespace plenvor::printing {

namespace {

// Paper sizes come in hundredths of a millimetre.
constexpr double kHundredthsMmPerInch = 100 * MM_PER_INCH;
static_assert(kHundredthsMmPerInch == 2540.0);

double hmm_to_points(int hmm) { return hmm / kHundredthsMmPerInch * POINTS_PER_INCH; }
double px_to_points(int px) { return px_to_pt(px, PRINT_DPI); }

// Decimal numbers for the PDF, independent of the process locale (a Qt program sets LC_ALL).
std::string num(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    return std::string(buf, res.ptr);
}

int hmm_to_px(int hmm) { return static_cast<int>(hmm / 100.0 / MM_PER_INCH * PRINT_DPI); }

}  // namespace

Size printable_pixels(const PaperSize& paper) {
    return {hmm_to_px(paper.width - paper.left - paper.right),
            hmm_to_px(paper.length - paper.top - paper.bottom)};
}

Sheet sheet_pixels(const PaperSize& paper) {
    return {{hmm_to_px(paper.width), hmm_to_px(paper.length)},
            {hmm_to_px(paper.left), hmm_to_px(paper.top)},
            PRINT_DPI,
            PRINT_DPI};
}

std::string encode_jpeg(const RasterView& img, int quality) {
    std::vector<const unsigned char*> rows(static_cast<size_t>(img.height));
    for (int y = 0; y < img.height; ++y)
        rows[size_t(y)] = img.rgb + static_cast<size_t>(y) * static_cast<size_t>(img.stride);
    try {
        const std::vector<unsigned char> jpeg =
            jpeg_encode_rgb(rows.data(), img.width, img.height, quality);
        return std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    } catch (const std::runtime_error& e) {
        throw PrintError(std::string("JPEG: ") + e.what());
    }
}

std::string one_page_pdf(const std::string& jpeg, int iw, int ih, const PaperSize& paper,
                         const DeviceRect& at) {
    const double page_w = hmm_to_points(paper.width);
    const double page_h = hmm_to_points(paper.length);
    // PDF space starts bottom-left; the placement is measured from the printable area's top-left.
    const double x = hmm_to_points(paper.left) + px_to_points(at.dx);
    const double y = page_h - hmm_to_points(paper.top) - px_to_points(at.dy + at.dh);
    const std::string content = num(px_to_points(at.dw)) + " 0 0 " + num(px_to_points(at.dh)) +
                                " " + num(x) + " " + num(y) + " cm /Im0 Do";
    const std::string content_stream = "q " + content + " Q\n";

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    const auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(page_w) + " " + num(page_h) +
           "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
    object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(iw) + " /Height " +
           std::to_string(ih) +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
           std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
    object("<< /Length " + std::to_string(content_stream.size()) + " >>\nstream\n" +
           content_stream + "endstream");

    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace plenvor::printing

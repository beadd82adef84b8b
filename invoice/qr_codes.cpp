// The QR codes on a page image, through zxing-cpp.
#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include "invoice/invoice_reader.h"

namespace plenvor::invoice {

namespace {

// The share of each side of the page searched first: the QR code of every invoice and
// ticket layout sits in its top-left corner, and a small search is a fast one.
constexpr double kCornerShare = 0.45;

// Pages at least this wide (A4 from about 240 dpi on, phone photos) are searched at half their
// resolution first, without zxing-cpp's harder tries: an invoice's QR modules are still four
// pixels or more across there, and a quarter of the pixels is found in a quarter of the time.
// Only where that finds nothing is the search repeated at full resolution, trying harder.
constexpr int kHalvedFromWidth = 2000;

std::vector<std::string> read_codes(const ZXing::ImageView& view, bool harder) {
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(harder);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(4);
    std::vector<std::string> out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid()) continue;
        std::string bytes(r.bytes().begin(), r.bytes().end());
        if (std::find(out.begin(), out.end(), bytes) == out.end()) out.push_back(std::move(bytes));
    }
    return out;
}

}  // namespace

std::vector<std::string> find_qr_codes(const QImage& page) {
    if (page.isNull() || page.format() != QImage::Format_RGB888) return {};
    const ZXing::ImageView whole(page.constBits(), page.width(), page.height(),
                                 ZXing::ImageFormat::RGB, int(page.bytesPerLine()));
    const int cw = std::max(1, int(page.width() * kCornerShare));
    const int ch = std::max(1, int(page.height() * kCornerShare));
    const ZXing::ImageView corner = whole.cropped(0, 0, cw, ch);
    std::vector<std::string> codes;
    const bool halve = page.width() >= kHalvedFromWidth;
    if (halve) codes = read_codes(corner.subsampled(2), false);
    if (codes.empty()) codes = read_codes(corner, true);
    if (codes.empty() && halve) codes = read_codes(whole.subsampled(2), false);
    if (codes.empty()) codes = read_codes(whole, true);
    return codes;
}

}  // namespace plenvor::invoice

#pragma once
// How a page image is stored in a PDF. Pages are scans and photographs pasted on white paper;
// the paper is left out (a PDF page is white where nothing is drawn), and each block of
// content goes in as an image of its own at its place on the page. Encoding only the documents
// is faster and smaller than encoding the whole sheet, and the paper comes back exactly white.
#include <QImage>
#include <QRect>
#include <vector>

namespace plenvor {

enum class Codec { Jpeg, Flate };

// One block of content: `box` in page pixels, and the encoded stream of its pixels (RGB, 8 bits
// per sample), DCTDecode for Codec::Jpeg and FlateDecode for Codec::Flate.
struct EncodedPiece {
    QRect box;
    Codec codec = Codec::Jpeg;
    std::vector<unsigned char> data;
};

struct EncodedPage {
    int width = 0;
    int height = 0;
    std::vector<EncodedPiece> pieces;  // none for a blank page
};

// Rectangles of an RGB888 image that together hold every pixel that is not pure white, in
// order from the top: bands of rows, each as wide as its content. White gaps of fewer than
// kMinBlankGap rows stay inside a band, so lines of text do not become a piece each.
constexpr int kMinBlankGap = 64;
std::vector<QRect> content_boxes(const QImage& rgb888);

// Encodes a page (any format). Throws std::bad_alloc, or WriteError when the encoder fails.
EncodedPage encode_page(const QImage& page);
// Encodes one of the content boxes of an RGB888 page, for encoders that share a page's pieces
// out; encode_page is content_boxes and this for each box. Throws as encode_page.
EncodedPiece encode_piece(const QImage& rgb888, const QRect& box);

}  // namespace plenvor

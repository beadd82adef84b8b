#pragma once
// Page images back from their encoded form (page_encoding.h), for keeping pages small in
// memory and showing them again: white paper with each piece decoded at its place.
#include <QImage>

#include "io/page_encoding.h"

namespace plenvor {

// A new RGB888 image of the page's size. Throws OutOfMemory; a piece that does not decode
// (which encode_page never makes) throws std::runtime_error.
QImage decode_page(const EncodedPage& page);

}  // namespace plenvor

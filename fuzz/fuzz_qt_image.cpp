// Everything Qt's image plugins read for us (BMP, GIF, TIFF, WebP), with our own header checks
// in front of them.
#include <QCoreApplication>

#include "fuzz/fuzz_support.h"
#include "io/decoders.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);  // finds the image plugins
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return plenvor::fuzz::decode_bytes(data, size,
                                       [](QIODevice& d) { return plenvor::decode_with_qt(d); });
}

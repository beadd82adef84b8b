// PNG through libpng alone: palettes, grey, 16 bits, interlacing, transparency.
#include "fuzz/fuzz_support.h"
#include "io/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return plenvor::fuzz::decode_bytes(
        data, size, [](QIODevice& d) { return plenvor::decode_png_with_libpng(d); });
}

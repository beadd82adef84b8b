// The PNG route as files take it: the header checks, the fast path for 8-bit RGB and RGBA, and
// libpng for the rest. Seeds are fast-path layouts.
#include "fuzz/fuzz_support.h"
#include "io/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return plenvor::fuzz::decode_bytes(data, size,
                                       [](QIODevice& d) { return plenvor::decode_png(d); });
}

// JPEG through libjpeg-turbo: baseline, progressive, grey, CMYK with and without Adobe marker.
#include "fuzz/fuzz_support.h"
#include "io/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return plenvor::fuzz::decode_bytes(data, size,
                                       [](QIODevice& d) { return plenvor::decode_jpeg(d); });
}

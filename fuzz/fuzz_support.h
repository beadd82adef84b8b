#pragma once
// What every import harness shares: the fuzzer's bytes as an in-memory file, and the promises a
// decoder makes about what it returns. A refusal (ImportError) is the expected way out; any other
// exception, a crash or a broken promise stops the fuzzer with the input that caused it.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "io/source_import.h"

namespace plenvor::fuzz {

inline void check_result(const QImage& img) {
    if (img.isNull() || img.format() != QImage::Format_RGB888) __builtin_trap();
    if (qint64(img.width()) * img.height() > MAX_IMAGE_PIXELS) __builtin_trap();
}

// Calls decode(device) with the bytes open as a read-only, seekable device.
template <typename Decode>
int decode_bytes(const uint8_t* data, size_t size, Decode&& decode) {
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        check_result(decode(buffer));
    } catch (const ImportError&) {
    }
    return 0;
}

}  // namespace plenvor::fuzz

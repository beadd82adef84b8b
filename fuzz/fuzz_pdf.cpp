// The first page of a PDF through MuPDF. Rendered at 50 dpi rather than 300: parsing and the
// size checks are the same, and a smaller page lets the fuzzer try many more files.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "fuzz/fuzz_support.h"

namespace {

QString scratch_file() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("input.pdf"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = scratch_file();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    try {
        plenvor::fuzz::check_result(plenvor::pdf_to_image(path, 50));
    } catch (const plenvor::ImportError&) {
    }
    return 0;
}

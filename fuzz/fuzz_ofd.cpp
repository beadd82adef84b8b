// The OFD reader: built once io/source_import.h declares ofd_to_image (fuzz/CMakeLists.txt looks
// for it), with seeds from scripts/make-fuzz-seeds.sh's "ofd" folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.ofd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    try {
        plenvor::fuzz::check_result(plenvor::ofd_to_image(path));
    } catch (const plenvor::ImportError&) {
    }
    return 0;
}

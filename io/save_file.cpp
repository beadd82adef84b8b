#include "io/save_file.h"

#include <QDir>
#include <cerrno>

#include "io/output_file.h"
#include "io/system_reason.h"
#include "io/write_error.h"

namespace plenvor {

void save_file(const QString& path, const QByteArray& bytes) {
    try {
        OutputFile out(path);
        errno = 0;
        QFileDevice& device = out.device();
        if (device.write(bytes) != bytes.size() || !device.flush())
            throw WriteError((errno ? system_reason(errno) : device.errorString()).toStdString());
        out.commit();
    } catch (const WriteError& e) {
        throw WriteError(QStringLiteral("无法写入文件：\n%1\n%2")
                             .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what()))
                             .toStdString());
    }
}

}  // namespace plenvor

#include "io/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#include "io/system_reason.h"
#include "io/write_error.h"

namespace plenvor {

namespace {

[[noreturn]] void fail(const QString& path, const QString& reason) {
    throw WriteError(QStringLiteral("无法写入文件：\n%1\n%2")
                         .arg(QDir::toNativeSeparators(path), reason)
                         .toStdString());
}

}  // namespace

void save_file(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // A link is followed to what it names, as QSaveFile does.
    if (target.exists() && !QFileInfo(target.canonicalFilePath()).isFile())
        fail(path, QStringLiteral("目标不是普通文件"));
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(path, errno ? system_reason(errno) : file.errorString());
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(path, errno ? system_reason(errno) : file.errorString());
    errno = 0;
    if (!file.commit()) fail(path, errno ? system_reason(errno) : file.errorString());
}

}  // namespace plenvor

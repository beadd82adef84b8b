#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>

#include "app/single_instance.h"
#include "app/title.h"

namespace plenvor {

QString instance_lock_path() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/plenvor-%1").arg(getuid());
    QDir().mkpath(dir);
    return dir + QStringLiteral("/Plenvor_v2.lock");
}

LockResult acquire_instance_lock(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return LockResult::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Acquired;  // fd stays open
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Unavailable;
}

void _ensure_single_instance() {
    if (acquire_instance_lock(instance_lock_path()) != LockResult::HeldElsewhere) return;
    QMessageBox::warning(nullptr, TITLE, QStringLiteral("程序已在运行，请勿重复启动！"));
    std::exit(0);
}

}  // namespace plenvor

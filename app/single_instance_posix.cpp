#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>

#include "app/file_handover.h"
#include "app/single_instance.h"
#include "app/title.h"

namespace plenvor {

QString instance_lock_path() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // The user's own folder, as a runtime folder is: the hand-over socket lives here too.
        dir = QDir::tempPath() + QStringLiteral("/plenvor-%1").arg(getuid());
        ::mkdir(QFile::encodeName(dir).constData(), 0700);
    }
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

void _ensure_single_instance(const QStringList& files) {
    if (acquire_instance_lock(instance_lock_path()) != LockResult::HeldElsewhere) return;
    if (files.isEmpty() || !hand_files_to_running_window(handover_channel(), files))
        QMessageBox::warning(nullptr, TITLE, QStringLiteral("程序已在运行，请勿重复启动！"));
    std::exit(0);
}

}  // namespace plenvor

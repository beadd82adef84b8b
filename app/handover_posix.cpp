// The hand-over channel on Linux: a socket file beside the single-instance lock, in a folder
// that must be this user's alone, and the peer's user read from the kernel.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "app/file_handover.h"
#include "app/single_instance.h"

namespace plenvor {

QString handover_channel() {
    const QString folder = QFileInfo(instance_lock_path()).path();
    struct stat st {};
    // Anyone who could write there could put their own socket in the window's place.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return folder + QStringLiteral("/Plenvor_v2.files");
}

bool peer_is_this_user(qintptr fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return size == sizeof peer && peer.uid == ::getuid();
}

}  // namespace plenvor

#pragma once
// Only one copy of the program runs per user. The lock is an flock on a file in the user's
// runtime folder: the kernel drops it when the process ends in any way, so a crashed copy never
// locks the user out, and the folder is the user's own, so another user cannot take it.
#include <QString>
#include <QStringList>

namespace plenvor {

// The lock file of this user.
QString instance_lock_path();

enum class LockResult { Acquired, HeldElsewhere, Unavailable };

// Tries to take the lock at `path` and, when taken, keeps it for the rest of the process.
// Unavailable: the file could not be opened or locked for another reason than a holder.
LockResult acquire_instance_lock(const QString& path);

// Returns when this process may go on (also when the lock is unavailable: start-up must not
// depend on it). When another copy holds the lock, hands it `files` (given_files) and, when
// there are none or it does not take them, shows the warning box "程序已在运行，请勿重复启动！"
// captioned "Plenvor"; then ends the process with exit status 0. Needs a QApplication.
void _ensure_single_instance(const QStringList& files = {});

}  // namespace plenvor

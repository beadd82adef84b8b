#pragma once
// Saving a small file whole, the way every save of the program works: written beside the target
// under a temporary name, flushed and checked, then renamed over it, so a failure leaves an
// existing file as it was and no partial file behind.
#include <QByteArray>
#include <QString>

namespace plenvor {

// Writes `bytes` to `path`, replacing an existing regular file. Refuses a target that exists
// and is no regular file (a folder, a device, a pipe): renaming over it would put a file in
// its place. Throws WriteError, whose text names the path and the system's reason.
void save_file(const QString& path, const QByteArray& bytes);

}  // namespace plenvor

#pragma once
// Saving a small file whole, through the same output as every other save (output_file.h): a
// regular file is written beside its target and renamed over it, so a failure leaves an
// existing file as it was and nothing behind; a device or FIFO is written in place.
#include <QByteArray>
#include <QString>

namespace plenvor {

// Writes `bytes` to `path`. Throws WriteError, whose text names the path and the reason.
void save_file(const QString& path, const QByteArray& bytes);

}  // namespace plenvor

#pragma once
// File names as the system holds them. On Linux a name is bytes, not necessarily UTF-8 (archives
// made on Windows unpack under GBK names): such a name travels through the program as a QString
// whose undecodable bytes are kept as the code points U+DC80 to U+DCFF, which no text holds
// (lone surrogates), and comes back as the very same bytes. Qt's own conversion would turn them
// into U+FFFD and name another file. Elsewhere names are text, and these are plain conversions.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace plenvor {

// A name from the system: UTF-8 decoded, any byte that is not part of valid UTF-8 kept.
QString path_from_native(const QByteArray& name);

// The name to give the system for `path`: the bytes path_from_native took it from. UTF-8 on
// Windows, where MuPDF takes UTF-8 names.
QByteArray native_path(const QString& path);

// Opens `file` (constructed without a name) for reading `path`, by its native name. Returns
// false with errno set when it cannot; `file` then stays closed.
bool open_native_for_reading(QFile& file, const QString& path);

// Makes the folder `path` and the folders above it that are missing, by their native names.
// False with errno set when one cannot be made.
bool make_native_dirs(const QString& path);

// The names of the entries of folder `path` (without "." and ".."), each as path_from_native
// gives it; empty when the folder cannot be read.
QStringList native_dir_entries(const QString& path);

// Removes the file `path` by its native name. False when it cannot.
bool remove_native_file(const QString& path);

}  // namespace plenvor

#pragma once
// The program's shipped files (its icon) and where they are found: in an installed tree the
// folder ../share/plenvor beside the program's own folder; in the Windows program folder its
// subfolder resources; otherwise (the build tree) the program's own folder. Decided once per
// run; needs the QApplication.
#include <QIcon>
#include <QImage>
#include <QString>

namespace plenvor {

QString resource_base_dir();

// `fn` in the resource base folder.
QString _res_path(const QString& fn);

// The icon file, "Plenvor.ico" in the resource base folder. It may be missing.
const QString& ICO_PATH();

// The largest image an icon file holds, with its transparency; a null image when the file
// cannot be read. Never throws.
QImage load_largest_icon(const QString& path);

}  // namespace plenvor

#pragma once
// The program's name and version as the window, the tray and the dialogs show them.
#include <QString>

namespace plenvor {

inline const QString TITLE = QStringLiteral("Plenvor");
inline const QString VER = QStringLiteral("v2.0");
inline QString window_title() { return TITLE + ' ' + VER; }

}  // namespace plenvor

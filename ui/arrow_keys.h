#pragma once
// Arrow keys bound on a window as a whole: whichever control of `window` has the focus, every
// press of Up, Down, Left or Right (each automatic repeat too) goes to `handler` first with
// "up", "down", "left" or "right". When the handler returns true the key is used up; when it
// returns false the focused control gets the key as usual.
#include <QString>
#include <functional>

class QWidget;

namespace plenvor {

void install_arrow_keys(QWidget* window, std::function<bool(const QString& direction)> handler);

}  // namespace plenvor

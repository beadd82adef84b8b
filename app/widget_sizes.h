#pragma once
// Control widths given in characters, measured in the control's own font the way the classic
// toolkits do: n times the advance of the digit "0", plus the control's frame.
#include <QFontMetrics>
#include <QWidget>

namespace plenvor {

inline int char_width(const QWidget* w, int n) {
    return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * n;
}

// Fixes a button's width at n characters plus room for its bevel.
inline void set_width_chars(QWidget* w, int n, int frame = 12) {
    w->setFixedWidth(char_width(w, n) + frame);
}

}  // namespace plenvor

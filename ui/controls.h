#pragma once
// Controls as the tabs describe them: widths given in characters, measured in the control's
// own font the way the classic toolkits do (n times the advance of the digit "0", plus the
// control's frame), and buttons wired to a handler.
#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace plenvor {

// The property each mode button carries: its mode's name, so that a remembered mode can be
// chosen again by name.
inline constexpr char kModeProperty[] = "plenvorMode";

inline int char_width(const QWidget* w, int n) {
    return QFontMetrics(w->font()).horizontalAdvance(QLatin1Char('0')) * n;
}

// Fixes a control's width at n characters plus room for its bevel.
inline void set_width_chars(QWidget* w, int n, int frame = 12) {
    w->setFixedWidth(char_width(w, n) + frame);
}

// A button `chars` characters wide that calls `on_click`. Its caption is also its accessible
// name, so screen readers and UI automation find it by what it says.
inline QPushButton* make_button(QWidget* parent, const QString& text, int chars,
                                std::function<void()> on_click) {
    auto* b = new QPushButton(text, parent);
    set_width_chars(b, chars);
    b->setAccessibleName(text);
    QObject::connect(b, &QPushButton::clicked, parent, [f = std::move(on_click)] { f(); });
    return b;
}

}  // namespace plenvor

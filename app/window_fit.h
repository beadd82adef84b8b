#pragma once
// How large the main window starts and where, on screens of every size, and how a window is
// kept within the screen's free area. Sizes are of the window's client area, as resize() takes
// them; positions are of its frame's top-left corner, as move() takes them. `frame` is what
// the window manager adds around the client area (title bar, borders); `area` is the screen
// less its panels and docks.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace plenvor {

struct WindowFit {
    QSize size;
    QPoint pos;
    QSize minimum;
};

// The nominal size, centred on the whole screen by that size (halves rounded down), whenever
// the framed window then lies within `area`. Otherwise as much of each side as `area` holds,
// centred in it; the minimum never exceeds the size.
WindowFit fit_start(QSize nominal, QSize minimum, QRect screen, QRect area, QMargins frame);

// `size` cut down to what `area` holds with the frame around it, side by side.
QSize fit_size(QSize size, QRect area, QMargins frame);

// The frame's top-left moved the least that puts a frame of `framed` size within `area`; a
// frame larger than `area` keeps its top-left corner in it.
QPoint keep_inside(QPoint pos, QSize framed, QRect area);

// The frame the window manager draws around `window`: the real one once the window is framed,
// until then the frame that Qt's style draws for a title bar and borders.
QMargins expected_frame(const QWidget* window);

// Shrinks and moves a normal (not maximised, not full-screen) top-level window so that its
// frame lies within the free area of the screen it is on.
void keep_within_screen(QWidget* window);

// Sizes and places the top-level `window` on the primary screen as fit_start says, and again
// once the window manager has framed it, since only then is the frame's real size known. A
// window given another size meanwhile (a remembered one) is then only kept within the screen.
void place_at_start(QWidget* window, QSize nominal, QSize minimum);

}  // namespace plenvor

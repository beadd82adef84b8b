#include "app/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "core/geometry.h"

namespace plenvor {

namespace {

QSize framed(QSize size, QMargins frame) { return size.grownBy(frame); }

QRect frame_rect(QPoint pos, QSize size, QMargins frame) { return {pos, framed(size, frame)}; }

}  // namespace

QSize fit_size(QSize size, QRect area, QMargins frame) {
    const QSize room = area.size().shrunkBy(frame);
    return size.boundedTo(room).expandedTo(QSize(1, 1));
}

QPoint keep_inside(QPoint pos, QSize framed_size, QRect area) {
    auto axis = [](int at, int length, int lo, int span) {
        return std::max(lo, std::min(at, lo + span - length));
    };
    return {axis(pos.x(), framed_size.width(), area.left(), area.width()),
            axis(pos.y(), framed_size.height(), area.top(), area.height())};
}

WindowFit fit_start(QSize nominal, QSize minimum, QRect screen, QRect area, QMargins frame) {
    const QPoint centred(screen.left() + floor_half(screen.width() - nominal.width()),
                         screen.top() + floor_half(screen.height() - nominal.height()));
    if (area.contains(frame_rect(centred, nominal, frame)))
        return {nominal, centred, minimum.boundedTo(nominal)};
    const QSize size = fit_size(nominal, area, frame);
    const QSize outer = framed(size, frame);
    const QPoint pos(area.left() + floor_half(area.width() - outer.width()),
                     area.top() + floor_half(area.height() - outer.height()));
    return {size, pos, minimum.boundedTo(size)};
}

QMargins expected_frame(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {border, title + border, border, border};
}

void keep_within_screen(QWidget* window) {
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QMargins frame = expected_frame(window);
    const QRect outer = window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen) screen = window->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize size = fit_size(window->size(), area, frame);
    const QPoint pos = keep_inside(outer.topLeft(), framed(size, frame), area);
    if (size != window->size()) {
        window->setMinimumSize(window->minimumSize().boundedTo(size));
        window->resize(size);
    }
    if (pos != outer.topLeft()) window->move(pos);
}

namespace {

void apply(QWidget* window, const WindowFit& fit) {
    window->setMinimumSize(fit.minimum);
    window->resize(fit.size);
    window->move(fit.pos);
}

WindowFit start_fit(const QWidget* window, QScreen* screen, QSize nominal, QSize minimum) {
    return fit_start(nominal, minimum, screen->geometry(), screen->availableGeometry(),
                     expected_frame(window));
}

// Waits for the first sign that the window manager has framed the window (its frame differs
// from its client area), then places it once more and goes. A window manager that draws no
// frame leaves nothing to correct; the watch ends a few seconds after the window first shows,
// so that it never undoes the user's own moves.
class FrameWatch : public QObject {
  public:
    FrameWatch(QWidget* window, QSize nominal, QSize minimum, QSize placed)
        : QObject(window), window_(window), nominal_(nominal), minimum_(minimum), placed_(placed) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::Show:
                if (!shown_) {
                    shown_ = true;
                    for (int ms : {50, 200, 500, 1000, 2000})
                        QTimer::singleShot(ms, this, [this] { check(); });
                    QTimer::singleShot(4000, this, [this] { deleteLater(); });
                }
                [[fallthrough]];
            case QEvent::Move:
            case QEvent::Resize:
                if (shown_) QTimer::singleShot(0, this, [this] { check(); });
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void check() {
        if (done_ || window_->frameGeometry() == window_->geometry()) return;
        done_ = true;
        QScreen* screen = window_->screen();
        const bool as_placed =
            window_->size() == placed_ &&
            !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        if (as_placed && screen)
            apply(window_, start_fit(window_, screen, nominal_, minimum_));
        else
            keep_within_screen(window_);
        deleteLater();
    }

    QWidget* window_;
    QSize nominal_, minimum_, placed_;
    bool shown_ = false;
    bool done_ = false;
};

}  // namespace

void place_at_start(QWidget* window, QSize nominal, QSize minimum) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(nominal);
        window->setMinimumSize(minimum);
        return;
    }
    const WindowFit fit = start_fit(window, screen, nominal, minimum);
    apply(window, fit);
    new FrameWatch(window, nominal, minimum, fit.size);
}

}  // namespace plenvor

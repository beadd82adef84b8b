#include "ui/arrow_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace plenvor {

namespace {

QString direction_of(int key) {
    switch (key) {
        case Qt::Key_Up:
            return QStringLiteral("up");
        case Qt::Key_Down:
            return QStringLiteral("down");
        case Qt::Key_Left:
            return QStringLiteral("left");
        case Qt::Key_Right:
            return QStringLiteral("right");
    }
    return {};
}

// Sees every key press of the application before its target does. A key a control ignores is
// offered to its parents next, each time through this filter again, so only the first target
// (the focused control, or the window when nothing has the focus) counts.
class ArrowKeyFilter : public QObject {
  public:
    ArrowKeyFilter(QWidget* window, std::function<bool(const QString&)> handler)
        : QObject(window), window_(window), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        const QString direction = direction_of(key->key());
        if (direction.isEmpty()) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (target != (focus ? static_cast<QObject*>(focus) : window_)) return false;
        if (!target->isWidgetType() || static_cast<QWidget*>(target)->window() != window_)
            return false;  // a dialog's keys are its own
        return handler_(direction);
    }

  private:
    QWidget* window_;
    std::function<bool(const QString&)> handler_;
};

}  // namespace

void install_arrow_keys(QWidget* window, std::function<bool(const QString&)> handler) {
    qApp->installEventFilter(new ArrowKeyFilter(window, std::move(handler)));
}

}  // namespace plenvor

#include "ui/scroll_column.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

namespace plenvor {

ScrollColumn::ScrollColumn(QWidget* column, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The arrow keys and the focus stay with the controls, as they were outside a scroll area.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(column);
    // The tab's own background shows through, as it did before the column scrolled.
    column->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    column->installEventFilter(this);
    // A wheel turned to scroll the column must not pick another printer or document type
    // as a choice box passes under the pointer: unless it has the focus, the column scrolls.
    for (QWidget* w : column->findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
    // The bar coming or going changes the width the column needs beside the canvas.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
}

int ScrollColumn::width_with_bar() const {
    const QWidget* column = widget();
    const int own = column->sizeHint()
                        .expandedTo(column->minimumSize())
                        .boundedTo(column->maximumSize())
                        .width();
    const QScrollBar* bar = verticalScrollBar();
    return own + (bar->maximum() > 0 ? bar->sizeHint().width() : 0);
}

QSize ScrollColumn::sizeHint() const {
    const QWidget* column = widget();
    // Wrapped text is as tall as its lines at the column's fixed width.
    const int height = column->hasHeightForWidth()
                           ? column->heightForWidth(column->minimumWidth())
                           : column->sizeHint().expandedTo(column->minimumSizeHint()).height();
    return {width_with_bar(), height};
}

QSize ScrollColumn::minimumSizeHint() const {
    return {width_with_bar(), verticalScrollBar()->minimumSizeHint().height()};
}

bool ScrollColumn::eventFilter(QObject* watched, QEvent* e) {
    const bool box = qobject_cast<QComboBox*>(watched) || qobject_cast<QAbstractSpinBox*>(watched);
    if (box && e->type() == QEvent::Wheel && verticalScrollBar()->maximum() > 0 &&
        !static_cast<QWidget*>(watched)->hasFocus()) {
        QCoreApplication::sendEvent(verticalScrollBar(), e);
        return true;
    }
    // The column's own layout changed (a line of text added, say): its height hint did too.
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
}

}  // namespace plenvor

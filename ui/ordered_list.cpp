#include "ui/ordered_list.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>

namespace plenvor {

namespace {

// The rows travel as text: "{list}:{row},{row},…", where {list} names the list in this process,
// so that rows dragged from another list or another program are never taken for ours.
const QString kRowsFormat = QStringLiteral("application/x-plenvor-list-rows");

QString list_token(const QListWidget* list) {
    return QStringLiteral("%1/%2")
        .arg(QCoreApplication::applicationPid())
        .arg(quintptr(list), 0, 16);
}

}  // namespace

OrderedList::OrderedList(QWidget* parent, MoveRows on_move)
    : QListWidget(parent), on_move_(std::move(on_move)) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

std::vector<int> OrderedList::selected_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList OrderedList::mimeTypes() const { return {kRowsFormat}; }

QMimeData* OrderedList::mimeData(const QList<QListWidgetItem*>& items) const {
    std::vector<int> rows;
    for (const QListWidgetItem* item : items) rows.push_back(row(item));
    std::sort(rows.begin(), rows.end());
    QStringList text;
    for (int r : rows) text << QString::number(r);
    auto* mime = new QMimeData;
    mime->setData(kRowsFormat, (list_token(this) + ':' + text.join(',')).toUtf8());
    return mime;
}

// The view's own drag would delete the dragged rows after a move; here the owner moves them.
void OrderedList::startDrag(Qt::DropActions) {
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    drag->exec(Qt::MoveAction);
}

std::vector<int> OrderedList::own_rows(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(kRowsFormat)) return {};
    const QString text = QString::fromUtf8(mime->data(kRowsFormat));
    const QString token = list_token(this) + ':';
    if (!text.startsWith(token)) return {};
    std::vector<int> rows;
    for (const QString& part : text.mid(token.size()).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int r = part.toInt(&ok);
        if (!ok || r < 0 || r >= count()) return {};
        rows.push_back(r);
    }
    return rows;
}

void OrderedList::dragEnterEvent(QDragEnterEvent* e) {
    if (own_rows(e->mimeData()).empty()) return e->ignore();
    QListWidget::dragEnterEvent(e);
}

void OrderedList::dragMoveEvent(QDragMoveEvent* e) {
    if (own_rows(e->mimeData()).empty()) return e->ignore();
    QListWidget::dragMoveEvent(e);  // draws the line where the rows would go
    e->setDropAction(Qt::MoveAction);
    e->accept();
}

void OrderedList::dropEvent(QDropEvent* e) {
    const std::vector<int> rows = own_rows(e->mimeData());
    if (rows.empty()) return e->ignore();
    // In front of the row under the pointer when in its upper half, else after it; below the
    // last row, at the end.
    const QPoint at = e->position().toPoint();
    const QModelIndex under = indexAt(at);
    int before = count();
    if (under.isValid())
        before = at.y() < visualRect(under).center().y() ? under.row() : under.row() + 1;
    e->setDropAction(Qt::MoveAction);
    e->accept();
    // Not the view's own drop, which would decode the rows as item data and insert them: only
    // its drag state is ended here.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    on_move_(rows, before);
}

}  // namespace plenvor

// The list operations shared by the invoice and ticket tabs. The list box has one row per item,
// in the same order, so a row index is an item index.
#include <QListWidget>
#include <QSignalBlocker>

#include "app/app.h"
#include "app/canvas.h"

namespace plenvor {

namespace {
int selected_row(const QListWidget* lb) {
    const auto sel = lb->selectedItems();
    return sel.isEmpty() ? -1 : lb->row(sel.first());
}
}  // namespace

void App::_remove_item(SourceList& items, QListWidget* lb) {
    const int i = selected_row(lb);
    if (i < 0) return;
    // Removing a row moves the selection; that is no choice of the user's and must not show a
    // neighbour on the canvas.
    const QSignalBlocker quiet(lb);
    delete lb->takeItem(i);
    lb->clearSelection();
    _close_img(items[i].image);
    items.erase(items.begin() + i);
}

void App::_clear_items(SourceList& items, QListWidget* lb) {
    for (auto& it : items) _close_img(it.image);
    items.clear();
    const QSignalBlocker quiet(lb);
    lb->clear();
}

void App::_select_item(SourceList& items, QListWidget* lb, Canvas* cv) {
    const int i = selected_row(lb);
    if (i < 0 || i >= int(items.size())) return;
    _show_preview(cv, items[i].image);
}

void App::_rotate_item(SourceList& items, QListWidget* lb, Canvas* cv, const QString& d) {
    const int i = selected_row(lb);
    if (i < 0) return;
    QImage old = items[i].image;
    items[i].image = d == QLatin1String("left") ? turn_left(old) : turn_right(old);
    _close_img(old);
    _show_preview(cv, items[i].image);
}

}  // namespace plenvor

#include "app/list_ops.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "ui/page_preview.h"

namespace plenvor {

namespace {
int selected_row(const QListWidget* lb) {
    const auto sel = lb->selectedItems();
    return sel.isEmpty() ? -1 : lb->row(sel.first());
}
}  // namespace

void remove_item(SourceList& items, QListWidget* lb) {
    const int i = selected_row(lb);
    if (i < 0) return;
    // Removing a row moves the selection; that is no choice of the user's and must not show a
    // neighbour on the canvas.
    const QSignalBlocker quiet(lb);
    delete lb->takeItem(i);
    lb->clearSelection();
    close_img(items[size_t(i)].image);
    items.erase(items.begin() + i);
}

void clear_items(SourceList& items, QListWidget* lb) {
    for (auto& it : items) close_img(it.image);
    items.clear();
    const QSignalBlocker quiet(lb);
    lb->clear();
}

void select_item(const SourceList& items, const QListWidget* lb, Canvas* cv) {
    const int i = selected_row(lb);
    if (i < 0 || i >= int(items.size())) return;
    show_preview(cv, items[size_t(i)].image);
}

void rotate_item(SourceList& items, const QListWidget* lb, Canvas* cv, const QString& d) {
    const int i = selected_row(lb);
    if (i < 0) return;
    QImage& image = items[size_t(i)].image;
    image = d == QLatin1String("left") ? turn_left(image) : turn_right(image);
    show_preview(cv, image);
}

}  // namespace plenvor

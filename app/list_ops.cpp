#include "app/list_ops.h"

#include <QItemSelectionModel>
#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

#include "ui/page_preview.h"

namespace plenvor {

namespace {

std::vector<int> identity(int count) {
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

std::vector<char> chosen_flags(int count, const std::vector<int>& rows) {
    std::vector<char> chosen(static_cast<size_t>(count), 0);
    for (int r : rows) chosen[size_t(r)] = 1;
    return chosen;
}

// The row whose item the canvas shows for the choice: the current one when chosen.
int shown_row(const QListWidget* lb) {
    const QListWidgetItem* current = lb->currentItem();
    if (current && current->isSelected()) return lb->row(current);
    const std::vector<int> rows = selected_rows(lb);
    return rows.empty() ? -1 : rows.front();
}

}  // namespace

std::vector<int> selected_rows(const QListWidget* lb) {
    std::vector<int> rows;
    for (const QListWidgetItem* item : lb->selectedItems()) rows.push_back(lb->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

ListUndo remove_rows(TabList list, const std::vector<int>& rows) {
    ListUndo undo;
    // Removing rows moves the choice; that is no choice of the user's and must not show a
    // neighbour on the canvas.
    const QSignalBlocker quiet(list.lb);
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {  // last first: the rows before stay
        const size_t i = size_t(*r);
        undo.taken.push_back({*r, std::move(list.items[i]), list.ledger.entries()[i],
                              std::unique_ptr<QListWidgetItem>(list.lb->takeItem(*r))});
        list.items.erase(list.items.begin() + *r);
    }
    list.ledger.remove(rows);  // marked once, not once a row: a clear of many pages stays quick
    std::reverse(undo.taken.begin(), undo.taken.end());
    // The view makes the row after a removed one current, which styles draw like a chosen row.
    list.lb->selectionModel()->clear();
    return undo;
}

ListUndo reorder_rows(TabList list, const std::vector<int>& order) {
    const int n = int(list.items.size());
    if (int(order.size()) != n || order == identity(n)) return {};
    SourceList moved;
    moved.reserve(size_t(n));
    for (int i : order) moved.push_back(std::move(list.items[size_t(i)]));
    list.items = std::move(moved);
    list.ledger.reorder(order);

    const QSignalBlocker quiet(list.lb);
    QListWidgetItem* const current = list.lb->currentItem();
    std::vector<QListWidgetItem*> lines;
    std::vector<bool> chosen;
    for (int i = 0; i < n; ++i) {
        lines.push_back(list.lb->item(i));
        chosen.push_back(lines.back()->isSelected());
    }
    while (list.lb->count() > 0) list.lb->takeItem(list.lb->count() - 1);
    for (int i : order) list.lb->addItem(lines[size_t(i)]);
    for (int i : order) lines[size_t(i)]->setSelected(chosen[size_t(i)]);
    if (current) list.lb->setCurrentItem(current, QItemSelectionModel::NoUpdate);
    ListUndo undo;
    undo.order = order;
    return undo;
}

std::vector<int> order_moving_up(int count, const std::vector<int>& rows) {
    std::vector<int> order = identity(count);
    std::vector<char> chosen = chosen_flags(count, rows);
    for (size_t i = 1; i < order.size(); ++i) {
        if (!chosen[i] || chosen[i - 1]) continue;
        std::swap(order[i - 1], order[i]);
        std::swap(chosen[i - 1], chosen[i]);
    }
    return order;
}

std::vector<int> order_moving_down(int count, const std::vector<int>& rows) {
    std::vector<int> order = identity(count);
    std::vector<char> chosen = chosen_flags(count, rows);
    for (size_t i = order.size(); i-- > 1;) {
        if (!chosen[i - 1] || chosen[i]) continue;
        std::swap(order[i - 1], order[i]);
        std::swap(chosen[i - 1], chosen[i]);
    }
    return order;
}

std::vector<int> order_dropping(int count, const std::vector<int>& rows, int before) {
    const std::vector<char> chosen = chosen_flags(count, rows);
    std::vector<int> order;
    order.reserve(size_t(count));
    for (int i = 0; i < before && i < count; ++i)
        if (!chosen[size_t(i)]) order.push_back(i);
    for (int r : rows) order.push_back(r);
    for (int i = std::max(before, 0); i < count; ++i)
        if (!chosen[size_t(i)]) order.push_back(i);
    return order;
}

bool undo_edit(TabList list, ListUndo& undo) {
    if (undo.empty()) return false;
    ListUndo record = std::move(undo);
    undo = {};
    if (!record.order.empty()) {
        std::vector<int> back = identity(int(list.items.size()));
        for (size_t i = 0; i < record.order.size(); ++i) back[size_t(record.order[i])] = int(i);
        reorder_rows(list, back);
        return true;
    }
    const QSignalBlocker quiet(list.lb);
    list.lb->selectionModel()->clear();
    std::vector<std::pair<int, invoice::LedgerEntry>> entries;
    for (ListUndo::Taken& t : record.taken) {
        const int r = t.row;
        list.items.insert(list.items.begin() + r, std::move(t.item));
        entries.emplace_back(r, std::move(t.entry));
        QListWidgetItem* line = t.line.release();
        list.lb->insertItem(r, line);
        line->setSelected(true);
        if (!list.lb->currentItem()) list.lb->setCurrentItem(line, QItemSelectionModel::NoUpdate);
    }
    list.ledger.insert(std::move(entries));
    return true;
}

void select_item(const SourceList& items, const QListWidget* lb, Canvas* cv) {
    const int i = shown_row(lb);
    if (i < 0 || i >= int(items.size())) return;
    show_preview(cv, items[size_t(i)].image);
}

void rotate_item(SourceList& items, const QListWidget* lb, Canvas* cv, const QString& d) {
    const std::vector<int> rows = selected_rows(lb);
    if (rows.empty()) return;
    for (int r : rows) {
        QImage& image = items[size_t(r)].image;
        image = d == QLatin1String("left") ? turn_left(image) : turn_right(image);
    }
    select_item(items, lb, cv);
}

}  // namespace plenvor

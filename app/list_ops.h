#pragma once
// The list operations of the invoice and ticket tabs. A tab's list has three parts kept in
// step: item i, ledger entry i and row i of the list box are one file, so a row is an item
// index. Several rows can be chosen; each operation works on all of them and does nothing
// without a choice.
#include <QListWidgetItem>
#include <QString>
#include <memory>
#include <vector>

#include "invoice/ledger.h"
#include "io/source_list.h"

namespace plenvor {

class Canvas;

struct TabList {
    SourceList& items;
    invoice::Ledger& ledger;  // as long as `items`
    QListWidget* lb;          // one row per item
};

// What the last remove, clear or reorder changed, so that it can be undone once. Removed items
// keep their images here (turned as they were, with their invoices) until the record is
// replaced, undone or dropped; so an undo brings the same items back without opening a file.
struct ListUndo {
    struct Taken {
        int row;  // its row before the removal
        SourceItem item;
        invoice::LedgerEntry entry;
        std::unique_ptr<QListWidgetItem> line;  // the row itself, with its text
    };
    std::vector<Taken> taken;  // by ascending row
    std::vector<int> order;    // after a reorder: row i had been row order[i]

    bool empty() const { return taken.empty() && order.empty(); }
};

// The chosen rows, ascending.
std::vector<int> selected_rows(const QListWidget* lb);

// Removes `rows` (ascending, in range) with their items and entries. Afterwards no row is
// chosen and none is current, so nothing looks chosen that "移 除" would not remove. The
// canvas keeps what it shows.
ListUndo remove_rows(TabList list, const std::vector<int>& rows);

// Puts the list into `order` (row i becomes what row order[i] was; a permutation of all rows).
// The chosen rows stay chosen and move with their items. Empty record when nothing moved.
ListUndo reorder_rows(TabList list, const std::vector<int>& order);

// The orders of the three ways rows move. Up (down): each chosen row changes place with the
// unchosen row above (below) it; a block at the top (bottom) stays. Dropping: the chosen rows,
// in their order, go in front of row `before` (the row count: the end).
std::vector<int> order_moving_up(int count, const std::vector<int>& rows);
std::vector<int> order_moving_down(int count, const std::vector<int>& rows);
std::vector<int> order_dropping(int count, const std::vector<int>& rows, int before);

// Undoes the record on `list`, whose items may have been turned since, and empties it. Removed
// items come back at their rows, chosen. Returns false when there was nothing to undo.
bool undo_edit(TabList list, ListUndo& undo);

// Shows the chosen item's image on the canvas: the current row when it is chosen, else the
// first chosen one.
void select_item(const SourceList& items, const QListWidget* lb, Canvas* cv);

// Turns every chosen item's image by a quarter, `d` "left" (counter-clockwise) or "right", and
// shows the one select_item would show. Each old image is released only once its turned one
// exists; when memory runs out part way, the rows before keep their turn.
void rotate_item(SourceList& items, const QListWidget* lb, Canvas* cv, const QString& d);

}  // namespace plenvor

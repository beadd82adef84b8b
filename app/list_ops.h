#pragma once
// The list operations of the invoice and ticket tabs. The list box has one row per item, in
// the same order, so a selected row is an item index. Each does nothing without a selection.
#include <QString>

#include "io/source_list.h"

class QListWidget;

namespace plenvor {

class Canvas;

// Removes the selected item and its row, releasing its image; the canvas keeps what it shows.
void remove_item(SourceList& items, QListWidget* lb);
// Empties the list and the list box.
void clear_items(SourceList& items, QListWidget* lb);
// Shows the selected item's image on the canvas.
void select_item(const SourceList& items, const QListWidget* lb, Canvas* cv);
// Turns the selected item's image by a quarter, `d` "left" (counter-clockwise) or "right", and
// shows it. The old image is released only once the turned one exists.
void rotate_item(SourceList& items, const QListWidget* lb, Canvas* cv, const QString& d);

}  // namespace plenvor

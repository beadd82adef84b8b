#pragma once
// The help and about dialogs, and how a dialog is placed over the main window. The dialogs are
// built hidden; the caller gives them the program's icon, places them and shows them.
#include <QString>
#include <QStringList>

class QDialog;
class QPoint;
class QSize;
class QWidget;

namespace plenvor {

// The help text, line by line.
const QStringList& help_lines();

// The about dialog's copyright line and its notice, paragraph by paragraph.
const QString& about_copyright();
const QStringList& about_notice();

// Owned by `owner`, modal to it (the rest of the program, the tray's menu included, stays
// usable), not resizable, without a task-bar button of its own; closed by "确  定" or the title
// bar, and deleted once closed.
QDialog* make_help_dialog(QWidget* owner);
QDialog* make_about_dialog(QWidget* owner);

// Where a dialog of `dialog` size goes over a main window at `main_pos` of `main_size`:
// centred, each half a floor division, so a dialog larger than the window lies partly left of
// or above it.
QPoint centred_position(QPoint main_pos, QSize main_size, QSize dialog);

}  // namespace plenvor

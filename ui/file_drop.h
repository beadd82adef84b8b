#pragma once
// Lets files be dropped onto a widget; the local paths arrive in the order of the drop. Drags
// that carry no local file are left to the widget.
#include <QStringList>
#include <functional>

class QListWidget;
class QWidget;

namespace plenvor {

void accept_file_drops(QWidget* target, std::function<void(const QStringList&)> on_drop);
// A list box takes the drop anywhere on its rows.
void accept_file_drops(QListWidget* lb, std::function<void(const QStringList&)> on_drop);

}  // namespace plenvor

#pragma once
// Lets files be dropped onto a list box; the local paths arrive in the order of the drop.
#include <QStringList>
#include <functional>

class QListWidget;

namespace plenvor {

void accept_file_drops(QListWidget* lb, std::function<void(const QStringList&)> on_drop);

}  // namespace plenvor

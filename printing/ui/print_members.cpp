// The window's side of printing: building the panels, filling them once the printers are known,
// and the "打  印" flow.
#include <QComboBox>
#include <QLayout>
#include <QMainWindow>

#include "app/app.h"
#include "app/busy.h"
#include "app/dialogs.h"
#include "printing/print_flow.h"
#include "printing/ui/print_panel.h"

namespace plenvor {

void App::_load_printers_async() {
    _printers = get_printers(*spooler_);
    if (_printers->isEmpty()) return;
    const ComboFill fill =
        combo_fill(*_printers, QString::fromStdString(spooler_->default_printer()));
    for (QComboBox* combo : _print_combos) apply_combo_fill(combo, fill);
}

PrintPanel* App::_make_print_panel(QWidget* parent, const std::optional<QStringList>& printers) {
    auto* panel = new PrintPanel(parent, panel_choices(printers, _printers));
    if (parent->layout()) {
        parent->layout()->addWidget(panel);
    }
    if (!_printers) _print_combos.push_back(panel->printer_combo());
    return panel;
}

void App::_do_print_safe(const PageGenerator& gen_func, PrintPanel* pv, const QString& label) {
    const PrintSettings settings = pv->values();
    const FlowMessage msg = BusySession(root, QStringLiteral("正在打印…")).run([&] {
        return do_print_safe(gen_func, settings, label, *spooler_);
    });
    show_message(msg);
}

}  // namespace plenvor

#include "printing/ui/printer_panels.h"

#include <QComboBox>
#include <QLayout>

#include "printing/print_flow.h"
#include "printing/ui/print_panel.h"
#include "ui/busy.h"
#include "ui/flow_ui.h"

namespace plenvor {

PrintPanel* PrinterPanels::make_panel(QWidget* parent, const std::optional<QStringList>& given) {
    auto* panel = new PrintPanel(parent, panel_choices(given, printers));
    if (parent->layout()) parent->layout()->addWidget(panel);
    if (!printers) waiting.push_back(panel->printer_combo());
    return panel;
}

void PrinterPanels::load_printers() {
    printers = get_printers(spooler_);
    if (printers->isEmpty()) return;
    const ComboFill fill = combo_fill(*printers, default_printer(spooler_));
    for (QComboBox* combo : waiting) apply_combo_fill(combo, fill);
}

void print_pages(const PageGenerator& gen, const PrintPanel* panel, const QString& label,
                 FlowUi& ui, printing::Spooler& spooler) {
    const PrintSettings settings = panel->values();
    ui.run(
        [&] {
            ui.show(BusySession(ui, QStringLiteral("正在打印…")).run([&] {
                return do_print_safe(gen, settings, label, spooler);
            }));
        },
        QStringLiteral("打印错误"));
}

}  // namespace plenvor

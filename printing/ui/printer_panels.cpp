#include "printing/ui/printer_panels.h"

#include <QComboBox>
#include <QLayout>
#include <QMetaObject>

#include "core/thread_start.h"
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

PrinterPanels::~PrinterPanels() {
    if (discovery_.joinable()) discovery_.join();
}

void PrinterPanels::load_printers() {
    if (receiver_) return;
    receiver_ = std::make_unique<QObject>();
    // The receiver outlives the thread (the destructor joins first), and an answer still queued
    // when the panels go is dropped with the receiver.
    discovery_ = try_start_thread([this, receiver = receiver_.get()] { discover(receiver); });
    if (!discovery_.joinable()) discover(receiver_.get());  // no thread: ask here, and wait
}

void PrinterPanels::discover(QObject* receiver) {
    try {
        const QStringList found = get_printers(spooler_);
        const QString default_name = found.isEmpty() ? QString() : default_printer(spooler_);
        QMetaObject::invokeMethod(
            receiver, [this, found, default_name] { fill(found, default_name); },
            Qt::QueuedConnection);
    } catch (const std::exception&) {
        // Out of memory while asking: the panels stay on their placeholder, and printing says
        // that no printer was found, as when there is none.
    }
}

void PrinterPanels::fill(const QStringList& found, const QString& default_name) {
    printers = found;
    if (printers->isEmpty()) return;
    const ComboFill fill = combo_fill(*printers, default_name);
    for (QComboBox* combo : waiting) apply_combo_fill(combo, fill);
}

void print_pages(const PageSequenceGenerator& gen, const PrintPanel* panel, const QString& label,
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

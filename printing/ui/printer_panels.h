#pragma once
// Every print settings panel of the window and the printer list they offer. Panels made
// before printer discovery has run show "加载中..." and are filled in when it runs.
#include <QStringList>
#include <optional>
#include <vector>

#include "core/image_ops.h"
#include "printing/spooler.h"

class QComboBox;
class QWidget;

namespace plenvor {

class FlowUi;
class PrintPanel;

class PrinterPanels {
  public:
    explicit PrinterPanels(printing::Spooler& spooler) : spooler_(spooler) {}

    // A new panel in `parent`, added to its layout when it has one. It offers `printers` when
    // given, else the discovered printers, else the placeholder; a panel made before
    // discovery waits for it.
    PrintPanel* make_panel(QWidget* parent,
                           const std::optional<QStringList>& printers = std::nullopt);

    // Discovers the printers (on the GUI thread, blocking it while the spooler answers) and
    // fills every waiting panel, the default printer selected. Finding none leaves the panels
    // on their placeholder.
    void load_printers();

    printing::Spooler& spooler() const { return spooler_; }

    std::optional<QStringList> printers;  // absent: discovery has not run yet
    std::vector<QComboBox*> waiting;      // printer boxes made before discovery

  private:
    printing::Spooler& spooler_;
};

// "打  印": composes with `gen` and prints with `panel`'s values as they are at this moment; the
// outcome ("{label}打印任务已发送（共 n 页）。", a warning or "打印错误") is shown through `ui`.
void print_pages(const PageGenerator& gen, const PrintPanel* panel, const QString& label,
                 FlowUi& ui, printing::Spooler& spooler);

}  // namespace plenvor

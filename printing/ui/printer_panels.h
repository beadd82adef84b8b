#pragma once
// Every print settings panel of the window and the printer list they offer. Panels made
// before printer discovery has run show "加载中..." and are filled in when it runs.
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/page_sequence.h"
#include "printing/spooler.h"

class QComboBox;
class QWidget;

namespace plenvor {

class FlowUi;
class PrintPanel;

class PrinterPanels {
  public:
    explicit PrinterPanels(printing::Spooler& spooler) : spooler_(spooler) {}
    // Waits for a discovery still asking the spooler (its calls are bounded).
    ~PrinterPanels();
    PrinterPanels(const PrinterPanels&) = delete;
    PrinterPanels& operator=(const PrinterPanels&) = delete;

    // A new panel in `parent`, added to its layout when it has one. It offers `printers` when
    // given, else the discovered printers, else the placeholder; a panel made before
    // discovery waits for it.
    PrintPanel* make_panel(QWidget* parent,
                           const std::optional<QStringList>& printers = std::nullopt);

    // Discovers the printers off the GUI thread, so that a print service slow to answer does
    // not freeze the window, and then, back on the calling thread's event loop, fills every
    // waiting panel, the default printer selected. Finding none leaves the panels on their
    // placeholder. Runs once; call it on the GUI thread.
    void load_printers();

    printing::Spooler& spooler() const { return spooler_; }

    std::optional<QStringList> printers;  // absent: discovery has not run yet
    std::vector<QComboBox*> waiting;      // printer boxes made before discovery

  private:
    // Asks the spooler and posts the answer to `receiver`; on any thread.
    void discover(QObject* receiver);
    void fill(const QStringList& found, const QString& default_name);

    printing::Spooler& spooler_;
    std::unique_ptr<QObject> receiver_;  // on the GUI thread; takes the discovery's answer
    std::thread discovery_;
};

// "打  印": composes with `gen` and prints with `panel`'s values as they are at this moment; the
// outcome ("{label}打印任务已发送（共 n 页）。", a warning or "打印错误") is shown through `ui`.
void print_pages(const PageSequenceGenerator& gen, const PrintPanel* panel, const QString& label,
                 FlowUi& ui, printing::Spooler& spooler);

}  // namespace plenvor

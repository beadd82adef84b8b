#pragma once
// The printing half of the window, without widgets: printer discovery and what the print
// settings panels show, printing page images, and the print flow behind every "打  印" button.
// The window binds its controls to these and shows the FlowMessage they return.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/flow_message.h"
#include "core/image_ops.h"
#include "core/page_sequence.h"
#include "printing/print_job.h"
#include "printing/spooler.h"

namespace plenvor {

// The values of one print settings panel, read from its controls when printing starts.
struct PrintSettings {
    QString ptr;                            // printer name; "" means the default printer
    QString clr = QStringLiteral("color");  // "color" or "mono"; only "mono" prints grey
    int n = 1;                              // copies
    // "按实际尺寸打印（不缩放）": 300 dpi centred on the sheet, not fitted to the printable area
    bool actual_size = false;
};

// The panel's only choice before the printers are known.
inline const QString kLoadingPrinters = QStringLiteral("加载中...");

// The spooler of this platform (CUPS, or the Windows spooler), created on first use.
printing::Spooler& system_spooler();

// Printer names without duplicates, the default printer first (inserted when the spooler did
// not list it). May be empty; never throws: a print service that does not answer lists none.
QStringList get_printers(printing::Spooler& spooler = system_spooler());

// The default printer's name, "" when there is none. Never throws.
QString default_printer(printing::Spooler& spooler = system_spooler());

// The choices of a new panel: `given` unchanged when there is one (even empty), else the
// discovered printers when that list is non-empty, else the single kLoadingPrinters.
QStringList panel_choices(const std::optional<QStringList>& given,
                          const std::optional<QStringList>& discovered);

// What discovery does to a panel built before it ran: nothing when no printer was found (the
// panel keeps kLoadingPrinters); otherwise offer `printers` and select the default printer when
// it is among them, else the first name.
struct ComboFill {
    bool replace = false;
    QStringList choices;
    int selected = -1;
};
ComboFill combo_fill(const QStringList& printers, const QString& default_printer);

// Prints one page image on `printer` (the default printer when empty): grey by the BT.601
// weights when `color` is exactly "mono" (the caller's image is left alone), scaled to fit the
// printable area and centred, or with kActualSize at 300 dpi centred on the sheet; `copies`
// documents named "Plenvor v2.0". The jobs go to `watch`, or without one are followed until
// they printed or failed (for a bounded time). Throws printing::PrintError with the text to show.
void win_print(const QImage& img, const QString& printer = {},
               const QString& color = QStringLiteral("color"), int copies = 1,
               printing::Scaling scaling = printing::Scaling::kFit,
               printing::Spooler& spooler = system_spooler(), printing::JobWatch* watch = nullptr);

// One page with `pv`'s values (at actual size when pv.actual_size), its jobs added to `watch`,
// which gets a look at every job so far: a printer that has already failed stops the print.
void print_page(const QImage& page, const PrintSettings& pv, printing::Spooler& spooler,
                printing::JobWatch& watch);

// Prints every page with `pv` (at actual size when pv.actual_size), each page's copies before
// the next page, making each page as it is printed (into the buffer of the one before), and
// returns the success box "{label}打印任务已发送（共 {n} 页）。" (n counts
// pages, not copies) once the jobs have printed, or are still underway after a bounded wait.
// Copies outside 1 to 99 are refused before anything is sent. Failures, a job the printer
// reports as failed among them, pass through as exceptions.
FlowMessage do_print(const PageSequence& pages, const PrintSettings& pv, const QString& label,
                     printing::Spooler& spooler = system_spooler());

// Plans the pages with `gen_func` and prints them. Never throws: UserInputError becomes a
// warning box "提示", any other failure an error box "打印错误" with its text.
FlowMessage do_print_safe(const PageSequenceGenerator& gen_func, const PrintSettings& pv,
                          const QString& label, printing::Spooler& spooler = system_spooler());

}  // namespace plenvor

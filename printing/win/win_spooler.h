#pragma once
// The Windows back end: the print spooler and GDI through their wide-character calls, so that
// printer names in any script work. No Qt here: names cross this boundary as UTF-8 and images
// as RasterView, and every failure leaves as PrintError with the system's own text.
#include "printing/spooler.h"

namespace plenvor::printing {

class WinSpooler : public Spooler {
  public:
    // EnumPrintersW level 2 over local printers and the user's connections; only when that
    // fails or finds nothing, level 1 over local printers.
    std::vector<std::string> printer_names() override;
    // GetDefaultPrinterW.
    std::string default_printer() override;
    // OpenPrinterW, then a printer device context made without a device mode, so the printer's
    // own defaults (paper, orientation, resolution, colour) apply.
    std::unique_ptr<PrinterSession> open(const std::string& name) override;
    // GetJobW level 1: the job's status bits; a job no longer in the queue is done.
    JobStatus job_status(const std::string& printer, int job) override;
};

// UTF-8 to UTF-16 and back, for the wide-character calls.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

}  // namespace plenvor::printing

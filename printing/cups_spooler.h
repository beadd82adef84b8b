#pragma once
// The CUPS back end. Talks to the scheduler that CUPS_SERVER or the client configuration names
// (cupsSetServer would apply to the calling thread only, so it is not used).
//
// Each document is its own CUPS job: a one-page PDF whose page is the queue's default paper with
// the image placed on the printable area, at 300 dots per inch. A queue that reports no paper
// (a raw queue) counts as A4 without margins. A page at its actual size goes with the job
// options fit-to-page=false and print-scaling=none.
//
// Every request has its own connection whose waits end after a few seconds: a scheduler that
// takes the connection and does not answer is reported as "打印服务没有响应", never waited for.
#include "printing/spooler.h"

namespace plenvor::printing {

class CupsSpooler : public Spooler {
  public:
    std::vector<std::string> printer_names() override;
    std::string default_printer() override;
    std::unique_ptr<PrinterSession> open(const std::string& name) override;
    // Get-Job-Attributes, and Get-Printer-Attributes for a job still waiting.
    JobStatus job_status(const std::string& printer, int job) override;
};

}  // namespace plenvor::printing

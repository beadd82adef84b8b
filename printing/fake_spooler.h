#pragma once
// A spooler that prints nothing and records every call, for tests of the print flows.
#include <string>
#include <vector>

#include "printing/spooler.h"

namespace plenvor::printing {

class FakeSpooler : public Spooler {
  public:
    // One prepared page as the back end saw it.
    struct Page {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;  // tightly packed copy of the pixels
        DeviceRect at;
        Scaling scaling = Scaling::kFit;
    };

    // What the spooler reports and how it behaves; set before use.
    std::vector<std::string> names;                   // printer_names(); open() accepts these only
    std::string default_name;                         // default_printer(); may be unlisted
    Size area{4760, 6814};                            // every printer's printable area
    Sheet sheet{{4960, 7015}, {100, 100}, 600, 600};  // and sheet: A4 at 600 dpi around `area`
    int fail_at_document = -1;                        // 0-based document that fails, -1 for none
    // Sent documents are jobs 1, 2, ...; job_status reports `job_failed_reason` for job
    // `failed_job` and kDone for every other.
    int failed_job = 0;
    std::string job_failed_reason;
    int status_queries = 0;  // job_status calls

    // The calls in order: "open NAME", "prepare", "doc NAME", "close NAME".
    std::vector<std::string> log;
    std::vector<Page> pages;             // one per prepare_page
    std::vector<std::string> documents;  // "PRINTER|NAME|PAGE" per sent document, PAGE 0-based

    std::vector<std::string> printer_names() override { return names; }
    std::string default_printer() override { return default_name; }
    std::unique_ptr<PrinterSession> open(const std::string& name) override;
    JobStatus job_status(const std::string& printer, int job) override;
};

}  // namespace plenvor::printing

#pragma once
// The subcommands of plenvor-compose. Each takes the arguments after its name and returns the
// process exit status (cli_common.h).
#include <QStringList>

#include "cli/cli_common.h"

namespace plenvor::cli {

// "invoice" and "ticket": documents laid out by the invoice or ticket modes.
int run_invoice_command(const QStringList& args);
int run_ticket_command(const QStringList& args);

// "id": identity documents in their four slots, 1:1.
int run_id_command(const QStringList& args);

// "printers": the printer names, default first, one per line.
int run_printers_command(const QStringList& args);

// The --print output: sends the pages to a printer. Returns kOk, or kFailed after writing the
// print error's text to stderr.
int print_pages_to(const OutputSpec& out, const PageList& pages);

}  // namespace plenvor::cli

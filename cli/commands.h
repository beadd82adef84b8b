#pragma once
// The subcommands of plenvor-compose. Each takes the arguments after its name and returns the
// process exit status (cli_common.h).
#include <QStringList>
#include <memory>

#include "cli/cli_common.h"

namespace plenvor::cli {

// "invoice" and "ticket": documents laid out by the invoice or ticket modes.
int run_invoice_command(const QStringList& args);
int run_ticket_command(const QStringList& args);

// "invoices": the number, date and total of each file's invoice, the totals and duplicates.
int run_invoices_command(const QStringList& args);

// "id": identity documents in their four slots, 1:1.
int run_id_command(const QStringList& args);

// "printers": the printer names, default first, one per line.
int run_printers_command(const QStringList& args);

// The options each command's table reads, by name and in table order: what the usage text and
// the manual page must describe. "invoice" and "ticket" share theirs.
QStringList compose_option_names();
QStringList id_option_names();
QStringList invoices_option_names();

class PageSink;

// The --print output: each page goes to the printer as soon as it is made, so no more than one
// page is held. finish() follows the jobs and returns kOk, or kFailed after writing the print
// error's text to stderr.
std::unique_ptr<PageSink> make_print_sink(const OutputSpec& out);

}  // namespace plenvor::cli

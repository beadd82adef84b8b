#pragma once
// Reading the invoices of a list of files on every usable processor, for the invoices command
// and the --skip-duplicates of invoice and ticket.
#include <QString>
#include <QStringList>

#include "invoice/ledger.h"

namespace plenvor::cli {

// Each file opened as import opens it (PDF and OFD pages at 300 dpi) and read, in list order.
// A file that cannot be opened is an unrecognised entry whose failure says why.
invoice::Ledger read_invoices(const QStringList& files);

// The later copies of the invoices `files` hold more than once, each named on stderr with the
// file it repeats ("重复，跳过：{path}（与 {first} 相同）"); the rest in their order.
QStringList without_duplicate_invoices(const QStringList& files);

}  // namespace plenvor::cli

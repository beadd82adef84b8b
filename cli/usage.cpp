/*
 * Builds the usage text from the tables of modes and document types and a fixed tail. usage_text
 * composes the invoice and ticket entries and the first line of id, with mode_choice supplying
 * each --mode list, and then appends kRest. That tail opens with the rest of the id command's
 * options, so it must directly follow the id line.
 */
#include "cli/usage.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "cli/cli_common.h"
#include "core/modes.h"
#include "idcard/doc_types.h"

namespace plenvor::cli {

namespace {

// Everything after the id command's first line, which names no table.
constexpr char kRest[] =
    "                     [--size WIDTHxHEIGHT] [--watermark TEXT] [--angle K=DEGREES]...\n"
    "                     [--crop K=X1,Y1,X2,Y2,X3,Y3,X4,Y4]... [--auto-crop]\n"
    "                     OUTPUT SLOT1 [SLOT2 [SLOT3 [SLOT4]]]\n"
    "  plenvor-compose invoices [--csv FILE] [--fail-on-duplicates] FILE...\n"
    "  plenvor-compose printers\n"
    "OUTPUT is one of:\n"
    "  -o FILE.pdf          write the pages as one PDF file (\"-\": standard output)\n"
    "  --png-dir DIR        write DIR/page-001.png, page-002.png, ... (lossless RGB)\n"
    "  --print PRINTER      print on PRINTER (\"\" for the default printer),\n"
    "                       with [--mono], [--copies N] (1 to 99) and [--actual-size]\n"
    "                       (300 dpi on the sheet, not fitted to the printable area)\n"
    "FILE and SLOT are images (PNG, JPEG, BMP, TIFF, ..., recognised by content), PDF files\n"
    "(.pdf) or OFD documents (.ofd); of those, the first page is used, and with --all-pages\n"
    "(invoice and ticket) every page, each a document of its own, in page order.\n"
    "invoices prints each FILE's invoice number, date and total (from its QR code, its text or\n"
    "its OFD data), then the totals and the files that repeat an invoice; --csv also writes\n"
    "the list as CSV (UTF-8 with BOM). Exit status 4 with --fail-on-duplicates when one does.\n"
    "--skip-duplicates leaves out each later copy of an invoice, naming it on stderr.\n"
    "--cut-lines draws thin dashed grey lines where the sheet is to be cut.\n";

// Names a and b give "[--mode a|b]", in the order mode_names returns them.
template <class Mode>
QString mode_choice() {
    return QStringLiteral("[--mode %1]").arg(mode_names<Mode>().join(u'|'));
}

}  // namespace

std::string usage_text() {
    // The invoice and ticket lines line up their --turn.
    const QString invoice = mode_choice<InvoiceMode>(), ticket = mode_choice<TicketMode>();
    // Both choices are padded to the longer one: at 30 and 24 characters, the shorter is followed
    // by 6 spaces. The minus sign before width in arg() puts the padding on the right. The second
    // space after "ticket" in its literal makes up for that name being one letter shorter than
    // "invoice".
    const qsizetype width = std::max(invoice.size(), ticket.size());
    const QString text =
        QStringLiteral("usage:\n") +
        QStringLiteral("  plenvor-compose invoice %1 [--turn left|right]\n").arg(invoice, -width) +
        QStringLiteral(
            "                          [--skip-duplicates] [--cut-lines] [--all-pages]\n"
            "                          OUTPUT FILE...\n") +
        QStringLiteral("  plenvor-compose ticket  %1 [--turn left|right]\n").arg(ticket, -width) +
        QStringLiteral(
            "                          [--skip-duplicates] [--cut-lines] [--all-pages]\n"
            "                          OUTPUT FILE...\n") +
        QStringLiteral("  plenvor-compose id %1 [--type %2]\n")
            .arg(mode_choice<IdMode>(), idcard::type_list().join(u'|')) +
        QString::fromUtf8(kRest);
    // toStdString encodes as UTF-8, which is also how kRest was decoded.
    return text.toStdString();
}

}  // namespace plenvor::cli

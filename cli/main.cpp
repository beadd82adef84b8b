// plenvor-compose: the headless side of Plenvor, for batch work, tests and benchmarks. It lays
// out documents with the same library code as the window and writes a PDF, PNG pages or prints.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "core/errors.h"
#include "io/native_path.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr char kUsage[] =
    "usage:\n"
    "  plenvor-compose invoice [--mode single|repeat|two|multi] [--turn left|right]\n"
    "                          [--skip-duplicates] [--cut-lines] OUTPUT FILE...\n"
    "  plenvor-compose ticket  [--mode single|two|two22|four]   [--turn left|right]\n"
    "                          [--skip-duplicates] [--cut-lines] OUTPUT FILE...\n"
    "  plenvor-compose id [--mode col|row2|single|multi] [--type 身份证|银行卡|户口簿|自定义]\n"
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
    "(.pdf) or OFD documents (.ofd); of those, the first page is used.\n"
    "invoices prints each FILE's invoice number, date and total (from its QR code, its text or\n"
    "its OFD data), then the totals and the files that repeat an invoice; --csv also writes\n"
    "the list as CSV (UTF-8 with BOM). Exit status 4 with --fail-on-duplicates when one does.\n"
    "--skip-duplicates leaves out each later copy of an invoice, naming it on stderr.\n"
    "--cut-lines draws thin dashed grey lines where the sheet is to be cut.\n";

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pages (26 MB) and decoded scans (14 MB) come and go by the hundred. By default glibc maps
    // each afresh and unmaps it on release, and touching fresh memory costs more than decoding
    // a scan; kept in the heap, freed blocks are reused while still mapped.
    // One arena for all threads: a worker's own arena would release whole heaps as soon as
    // they empty, and fault them in again for the next scan.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_ARENA_MAX, 1);
#endif
    QCoreApplication app(argc, argv);  // decodes arguments and finds the image plugins
#ifdef _WIN32
    QStringList args = QCoreApplication::arguments().mid(1);
#else
    // File names are bytes here; Qt's arguments() would turn those that are not UTF-8 (a GBK
    // name) into other names.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << plenvor::path_from_native(argv[i]);
#endif
    if (args.isEmpty() || args.front() == QLatin1String("-h") ||
        args.front() == QLatin1String("--help")) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? plenvor::cli::kUsage : plenvor::cli::kOk;
    }
    if (args.front() == QLatin1String("--version")) {
        std::puts("plenvor-compose " PLENVOR_VERSION);
        return plenvor::cli::kOk;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("invoice")) return plenvor::cli::run_invoice_command(args);
        if (command == QLatin1String("ticket")) return plenvor::cli::run_ticket_command(args);
        if (command == QLatin1String("id")) return plenvor::cli::run_id_command(args);
        if (command == QLatin1String("invoices")) return plenvor::cli::run_invoices_command(args);
        if (command == QLatin1String("printers")) return plenvor::cli::run_printers_command(args);
        throw plenvor::cli::UsageError("unknown command: " + command.toStdString());
    } catch (const plenvor::cli::UsageError& e) {
        std::fprintf(stderr, "plenvor-compose: %s\n%s", e.what(), kUsage);
        return plenvor::cli::kUsage;
    } catch (const plenvor::OutOfMemory& e) {
        std::fprintf(stderr, "plenvor-compose: %s\n", e.what());
        return plenvor::cli::kFailed;
    } catch (const std::bad_alloc&) {  // from a container or library, not an image
        std::fprintf(stderr, "plenvor-compose: %s\n",
                     plenvor::OutOfMemory("plenvor-compose " + command.toStdString()).what());
        return plenvor::cli::kFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plenvor-compose: %s\n", e.what());
        return plenvor::cli::kFailed;
    }
}

// plenvor-compose: the headless side of Plenvor, for batch work, tests and benchmarks. It lays
// out documents with the same library code as the window and writes a PDF, PNG pages or prints.
#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "cli/usage.h"
#include "core/errors.h"
#include "io/native_path.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
        std::fputs(plenvor::cli::usage_text().c_str(), args.isEmpty() ? stderr : stdout);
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
        std::fprintf(stderr, "plenvor-compose: %s\n%s", e.what(),
                     plenvor::cli::usage_text().c_str());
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

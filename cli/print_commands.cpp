// The printing side of plenvor-compose: "printers" and the --print output, through the same
// library calls as the window's print button.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "printing/print_flow.h"

namespace plenvor::cli {

int run_printers_command(const QStringList& args) {
    if (!args.isEmpty()) throw UsageError("printers takes no arguments");
    for (const QString& name : get_printers()) {
        const QByteArray line = name.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return kOk;
}

int print_pages_to(const OutputSpec& out, const PageList& pages) {
    const PrintSettings pv{out.printer, out.mono ? QStringLiteral("mono") : QStringLiteral("color"),
                           out.copies, out.actual_size};
    try {
        do_print(pages, pv, QString());
    } catch (const std::exception& e) {
        print_err(QString::fromUtf8(e.what()));
        return kFailed;
    }
    return kOk;
}

}  // namespace plenvor::cli

#include "cli/commands.h"
namespace plenvor::cli {
#ifdef STUB_id_command
int run_id_command(const QStringList&) {
    print_err(QStringLiteral("id: not built yet"));
    return kFailed;
}
#endif
#ifdef STUB_print_commands
int run_printers_command(const QStringList&) { return kFailed; }
int print_pages_to(const OutputSpec&, const PageList&) {
    print_err(QStringLiteral("printing: not built yet"));
    return kFailed;
}
#endif
}  // namespace plenvor::cli

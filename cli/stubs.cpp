#include "cli/commands.h"
#include "cli/page_sink.h"
namespace plenvor::cli {
#ifdef STUB_id_command
int run_id_command(const QStringList&) {
    print_err(QStringLiteral("id: not built yet"));
    return kFailed;
}
#endif
#ifdef STUB_print_commands
int run_printers_command(const QStringList&) { return kFailed; }
std::unique_ptr<PageSink> make_print_sink(const OutputSpec&) {
    class Unbuilt : public PageSink {
        QImage add(QImage) override { return {}; }
        int finish() override {
            print_err(QStringLiteral("printing: not built yet"));
            return kFailed;
        }
    };
    return std::make_unique<Unbuilt>();
}
#endif
}  // namespace plenvor::cli

#include "cli/cli_common.h"

#include <cstdio>

namespace plenvor::cli {

void check_output(const OutputSpec& out) {
    if (out.kind == OutputSpec::None) throw UsageError("no output: give -o, --png-dir or --print");
    if (out.kind == OutputSpec::Pdf && out.path.isEmpty()) throw UsageError("-o needs a file name");
    if (out.kind == OutputSpec::PngDir && out.path.isEmpty())
        throw UsageError("--png-dir needs a folder");
    if (out.kind != OutputSpec::Print && (out.mono || out.copies != 1 || out.actual_size))
        throw UsageError("--mono, --copies and --actual-size go with --print");
}

UsageError mode_usage_error(const QStringList& names) {
    return UsageError("--mode must be one of " + names.join(u'|').toStdString());
}

void print_err(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

}  // namespace plenvor::cli

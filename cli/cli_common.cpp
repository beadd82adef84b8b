#include "cli/cli_common.h"

#include <cstdio>

namespace plenvor::cli {

namespace {

QString value_of(const QStringList& args, int& i) {
    if (i + 1 >= args.size()) throw UsageError(args[i].toStdString() + " needs a value");
    return args[++i];
}

void set_kind(OutputSpec& out, OutputSpec::Kind kind) {
    if (out.kind != OutputSpec::None && out.kind != kind)
        throw UsageError("choose one output: -o, --png-dir or --print");
    out.kind = kind;
}

}  // namespace

bool take_output_option(const QStringList& args, int& i, OutputSpec& out) {
    const QString& arg = args[i];
    if (arg == QLatin1String("-o")) {
        set_kind(out, OutputSpec::Pdf);
        out.path = value_of(args, i);
    } else if (arg == QLatin1String("--png-dir")) {
        set_kind(out, OutputSpec::PngDir);
        out.path = value_of(args, i);
    } else if (arg == QLatin1String("--print")) {
        set_kind(out, OutputSpec::Print);
        out.printer = value_of(args, i);
    } else if (arg == QLatin1String("--mono")) {
        out.mono = true;
    } else if (arg == QLatin1String("--actual-size")) {
        out.actual_size = true;
    } else if (arg == QLatin1String("--copies")) {
        bool ok = false;
        out.copies = value_of(args, i).toInt(&ok);
        if (!ok) throw UsageError("--copies takes a whole number");
    } else {
        return false;
    }
    ++i;
    return true;
}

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

/*
 * Reads a command's arguments through a table whose rows pair an option name with a function that
 * stores its value. A command joins its own rows to the shared output rows with +, then
 * read_options walks the arguments once, applying the matching row or collecting the argument as a
 * file. The rows write through references, so the struct they fill must outlive the table.
 */
#include "cli/options.h"

#include <algorithm>

namespace plenvor::cli {

namespace {

// Repeating one kind is allowed and the later value wins: -o a.pdf -o b.pdf leaves b.pdf, while -o
// followed by --print throws.
void set_kind(OutputSpec& out, OutputSpec::Kind kind) {
    if (out.kind != OutputSpec::None && out.kind != kind)
        throw UsageError("choose one output: -o, --png-dir or --print");
    out.kind = kind;
}

}  // namespace

OptionTable output_options(OutputSpec& out) {
    return {
        {"-o", true,
         [&out](const QString& v) {
             set_kind(out, OutputSpec::Pdf);
             out.path = v;
         }},
        {"--png-dir", true,
         [&out](const QString& v) {
             set_kind(out, OutputSpec::PngDir);
             out.path = v;
         }},
        {"--print", true,
         [&out](const QString& v) {
             set_kind(out, OutputSpec::Print);
             out.printer = v;
         }},
        {"--mono", false, [&out](const QString&) { out.mono = true; }},
        {"--actual-size", false, [&out](const QString&) { out.actual_size = true; }},
        {"--copies", true,
         [&out](const QString& v) {
             bool ok = false;
             out.copies = v.toInt(&ok);
             if (!ok) throw UsageError("--copies takes a whole number");
         }},
    };
}

OptionTable operator+(OptionTable table, const OptionTable& more) {
    table.insert(table.end(), more.begin(), more.end());
    return table;
}

QStringList option_names(const OptionTable& table) {
    QStringList names;
    for (const Option& o : table) names << QString::fromLatin1(o.name);
    return names;
}

void read_options(const QStringList& args, const OptionTable& table, QStringList& files) {
    bool options_done = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An empty argument and a lone "-" count as files, as does everything after "--", so a
        // file named -a.pdf can still be given.
        if (options_done || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            files.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            options_done = true;
            continue;
        }
        const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
            return arg == QLatin1String(o.name);
        });
        if (option == table.end()) throw UsageError("unknown option: " + arg.toStdString());
        QString value;
        if (option->takes_value) {
            if (i + 1 >= args.size()) throw UsageError(arg.toStdString() + " needs a value");
            // Taken as it stands, even with a leading dash: "--copies -2" passes -2 to the row
            // instead of reporting an unknown option.
            value = args[++i];
        }
        option->apply(value);
    }
}

}  // namespace plenvor::cli

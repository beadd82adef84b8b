#pragma once
// Shared pieces of plenvor-compose's subcommands: exit statuses, output options, stderr text.
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

#include "core/image_ops.h"
#include "core/modes.h"

namespace plenvor::cli {

enum ExitStatus {
    kOk = 0,
    kFailed = 1,          // a file could not be opened, the output not written, printing failed
    kUsage = 2,           // wrong usage; a usage text went to stderr
    kNotEnoughInput = 3,  // the page generator's message went to stderr
    kDuplicates = 4,      // invoices --fail-on-duplicates: the list holds an invoice twice
};

// Wrong usage; what() says what was wrong (UTF-8).
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

// Where the pages go. Exactly one of -o, --png-dir, --print must be given.
struct OutputSpec {
    enum Kind { None, Pdf, PngDir, Print } kind = None;
    QString path;     // Pdf: the file; PngDir: the folder
    QString printer;  // Print: the printer name; empty means the default printer
    bool mono = false;
    int copies = 1;
    bool actual_size = false;  // Print: 300 dpi on the sheet, not fitted to the printable area
};

// Throws UsageError unless exactly one output was chosen.
void check_output(const OutputSpec& out);

// Writes text and a newline to stderr as UTF-8.
void print_err(const QString& text);

// The names a --mode takes, in the window's order, and the name of one mode.
template <class Mode>
QStringList mode_names() {
    QStringList names;
    for (const auto& m : ModeTable<Mode>::all) names << QString::fromLatin1(m.name);
    return names;
}
template <class Mode>
QString mode_text(Mode mode) {
    return QString::fromLatin1(mode_name(mode));
}

// "--mode must be one of a|b|c|d".
UsageError mode_usage_error(const QStringList& names);

// The mode named `value`; throws UsageError for any other word.
template <class Mode>
Mode parse_mode_option(const QString& value) {
    if (const auto mode = parse_mode<Mode>(value.toStdString())) return *mode;
    throw mode_usage_error(mode_names<Mode>());
}

}  // namespace plenvor::cli

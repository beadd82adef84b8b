#pragma once
// The options of plenvor-compose's commands as tables: each row names an option, says whether
// it takes a value and applies it, and one loop reads any command's arguments against its
// table. A new option is one more row.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "cli/cli_common.h"

namespace plenvor::cli {

struct Option {
    const char* name;  // "--mode"
    bool takes_value;  // the next argument is its value, whatever it looks like
    // Stores the option in the command's arguments; `value` is empty for a switch. Throws
    // UsageError for a value it refuses.
    std::function<void(const QString& value)> apply;
};
using OptionTable = std::vector<Option>;

// -o, --png-dir, --print, --mono, --copies and --actual-size, stored in `out`.
OptionTable output_options(OutputSpec& out);

// `table` followed by the rows of `more`.
OptionTable operator+(OptionTable table, const OptionTable& more);

// The names of the table's options, in its order ("--mode", "-o", ...).
QStringList option_names(const OptionTable& table);

// Reads `args` in order: each option of `table` is applied as it comes; "--" ends the options,
// and every other argument ("-" and "" too) is appended to `files`. Throws UsageError naming an
// unknown option or one whose value is missing.
void read_options(const QStringList& args, const OptionTable& table, QStringList& files);

}  // namespace plenvor::cli

// "invoices": what each file's invoice says, one line per file, then the totals and the
// duplicates; optionally the list as CSV.
#include <QFileInfo>
#include <cstdio>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/read_invoices.h"
#include "invoice/ledger.h"
#include "io/save_file.h"
#include "io/source_import.h"
#include "io/write_error.h"

namespace plenvor::cli {

namespace {

struct InvoicesArgs {
    // Empty means no list is written, so --csv "" acts as if the option were absent.
    QString csv;
    bool fail_on_duplicates = false;
    QStringList files;
};

// Every option of invoices; the rows store into `parsed`.
OptionTable invoices_options(InvoicesArgs& parsed) {
    return {
        {"--csv", true, [&](const QString& v) { parsed.csv = v; }},
        {"--fail-on-duplicates", false, [&](const QString&) { parsed.fail_on_duplicates = true; }},
    };
}

InvoicesArgs parse_invoices_args(const QStringList& args) {
    InvoicesArgs parsed;
    read_options(args, invoices_options(parsed), parsed.files);
    if (parsed.files.isEmpty()) throw UsageError("invoices needs at least one FILE");
    return parsed;
}

void print_out(const QString& line) {
    // The UTF-8 bytes sit in a temporary that lives until fputs returns.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// An absent amount gives an empty string rather than a zero amount, so the two stay
// distinguishable in the output.
QString money(const std::optional<invoice::Fen>& v) {
    return v ? QStringLiteral("¥") + invoice::fen_text(*v) : QString();
}

}  // namespace

int run_invoices_command(const QStringList& args) {
    const InvoicesArgs parsed = parse_invoices_args(args);
    const invoice::Ledger ledger = read_invoices(parsed.files);
    const auto& entries = ledger.entries();
    bool failed = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const invoice::LedgerEntry& e = entries[i];
        const invoice::InvoiceData& d = e.data;
        if (!e.failure.isEmpty()) {
            print_err(open_failure_text(e.path, e.failure));
            // The loop goes on: the failed file still gets its row below, and the failure decides
            // the exit code only at the end.
            failed = true;
        }
        // Missing values stay as empty fields, so with the remark each row joins eight fields and
        // the columns keep their positions.
        QStringList fields = {QString::number(i + 1),
                              e.path,
                              d.code,
                              d.number,
                              d.date.isValid() ? d.date.toString(Qt::ISODate) : QString(),
                              money(d.total),
                              invoice::source_text(d)};
        QString remark = invoice::remark_text(e);
        // duplicate_of is a zero-based index into entries, negative when there is none: 0 prints
        // as 第 1 张, matching the number in the first row. The repeat goes ahead of any other
        // remark, separated by ；.
        if (e.duplicate_of >= 0) {
            const QString repeats = QStringLiteral("重复第 %1 张").arg(e.duplicate_of + 1);
            remark = remark.isEmpty() ? repeats : repeats + QStringLiteral("；") + remark;
        }
        fields << remark;
        print_out(fields.join(QLatin1Char('\t')));
    }
    const invoice::Totals totals = ledger.totals();
    print_out(invoice::totals_text(totals));
    for (const invoice::LedgerEntry& e : entries) {
        if (e.duplicate_of < 0) continue;
        print_out(QStringLiteral("重复：%1 与 %2 是同一张发票")
                      .arg(e.path, entries[size_t(e.duplicate_of)].path));
    }
    // Hands the rows over before the CSV is tried, so an error about writing it comes after them.
    std::fflush(stdout);
    if (!parsed.csv.isEmpty()) {
        try {
            // The list is written even when some files failed above; that failure is returned
            // afterwards.
            save_file(parsed.csv, invoice::ledger_csv(ledger));
        } catch (const WriteError& e) {
            print_err(QString::fromUtf8(e.what()));
            return kFailed;
        }
    }
    // A failed file outranks duplicates: with both, the result is kFailed even under
    // --fail-on-duplicates. Without that option, duplicates are printed but leave the exit code
    // alone.
    if (failed) return kFailed;
    if (parsed.fail_on_duplicates && totals.duplicates > 0) return kDuplicates;
    return kOk;
}

QStringList invoices_option_names() {
    // Gives the rows something to refer to; none of them is applied here.
    InvoicesArgs unused;
    return option_names(invoices_options(unused));
}

}  // namespace plenvor::cli

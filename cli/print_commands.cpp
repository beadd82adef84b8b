// The printing side of plenvor-compose: "printers" and the --print output, through the same
// library calls as the window's print button.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "cli/page_sink.h"
#include "core/errors.h"
#include "printing/print_flow.h"

namespace plenvor::cli {

int run_printers_command(const QStringList& args) {
    if (!args.isEmpty()) throw UsageError("printers takes no arguments");
    std::vector<std::string> names;
    try {
        names = printing::list_printers(system_spooler());
    } catch (const printing::PrintError& e) {
        print_err(QString::fromUtf8(e.what()));
        return kFailed;
    }
    for (const std::string& name : names) {
        std::fwrite(name.data(), 1, name.size(), stdout);
        std::fputc('\n', stdout);
    }
    return kOk;
}

namespace {

class PrintSink : public PageSink {
  public:
    explicit PrintSink(const OutputSpec& out)
        : settings_{out.printer, out.mono ? QStringLiteral("mono") : QStringLiteral("color"),
                    out.copies, out.actual_size},
          spooler_(system_spooler()),
          watch_(spooler_) {}

    QImage add(QImage page) override {
        if (!error_.isEmpty()) return page;
        try {
            print_page(page, settings_, spooler_, watch_);
            ++sent_;
        } catch (const std::exception& e) {
            error_ = QString::fromStdString(failure_reason(e, "打印"));
        }
        return page;  // sent, or never to be: the buffer can take the next page
    }

    int finish() override {
        finished_ = true;
        if (error_.isEmpty()) {
            try {
                watch_.settle();
                return kOk;
            } catch (const std::exception& e) {
                error_ = QString::fromStdString(failure_reason(e, "打印"));
            }
        }
        print_err(error_);
        return kFailed;
    }

    // Dropped unfinished: a later page could not be made.
    ~PrintSink() override {
        if (!finished_ && sent_ > 0) {
            print_err(QStringLiteral("已发送到打印机的 %1 页不会收回。").arg(sent_));
        }
    }

  private:
    PrintSettings settings_;
    printing::Spooler& spooler_;
    printing::JobWatch watch_;
    QString error_;
    int sent_ = 0;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<PageSink> make_print_sink(const OutputSpec& out) {
    return std::make_unique<PrintSink>(out);
}

}  // namespace plenvor::cli

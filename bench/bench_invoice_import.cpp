// Adding 100 files to a tab's list as the window does (opened on the import workers, a row
// each), without and with reading each file's invoice beside decoding it. The mix: 25 PDF, 25
// OFD, 25 scans at 300 dpi (PNG) and 25 phone photos (JPEG).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "invoice/invoice_reader.h"
#include "io/ui/file_flows.h"
#include "synthetic/sample_invoices.h"
#include "ui/dialogs.h"
#include "ui/flow_ui.h"

using namespace plenvor;

namespace {

// Answers every prompt at once with a refusal or an empty result, so no dialog can halt an
// unattended run.
class NoDialogs final : public Dialogs {
    void message(const FlowMessage&) override {}
    bool ask(const FlowMessage&, const QString&) override { return false; }
    int choose(const FlowMessage&, const QStringList&) override { return -1; }
    QStringList open_files(const QString&, const QString&) override { return {}; }
    QString open_file(const QString&, const QString&) override { return {}; }
    QString save_file(const QString&, const QString&, const QString&, const QString&) override {
        return {};
    }
};

// Builds the files on the first call and returns the same paths afterwards. The static directory
// keeps them on disk until the program ends.
const QStringList& files() {
    static QTemporaryDir dir;
    static QStringList paths;
    if (!paths.isEmpty()) return paths;
    for (int i = 0; i < 100; ++i) {
        const auto s = synthetic::sample_invoice(synthetic::InvoiceKind(i % 3), unsigned(i));
        QByteArray bytes;
        QString name;
        // Image files are encoded into `bytes` through this buffer; the PDF and OFD cases assign
        // `bytes` directly.
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        // The format cycles by four and the invoice kind by three, so every pairing recurs each 12
        // files: i = 7 is a photo of kind 1, saved as f7.jpg.
        switch (i % 4) {
            case 0:
                bytes = synthetic::invoice_pdf(s), name = ".pdf";
                break;
            case 1:
                bytes = synthetic::invoice_ofd(s), name = ".ofd";
                break;
            case 2:
                synthetic::invoice_scan(s, 300, unsigned(i)).save(&b, "PNG"), name = ".png";
                break;
            default:
                synthetic::invoice_photo(s, unsigned(i)).save(&b, "JPEG", 60), name = ".jpg";
        }
        const QString path = dir.filePath(QStringLiteral("f%1").arg(i) + name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        paths << path;
    }
    return paths;
}

void BM_AddHundredFiles(benchmark::State& state) {
    const bool reading = state.range(0) != 0;
    // Fetched before the timed loop, so making the samples is not measured.
    const QStringList& paths = files();
    QWidget window;
    NoDialogs dialogs;
    FlowUi ui(&window, dialogs);
    std::vector<invoice::InvoiceData> read(size_t(paths.size()));
    // Reads the invoice at once but returns the storing as a separate function. Each path is
    // unique, so indexOf gives every file its own slot in `read`, whatever order the files finish
    // in.
    const ReadBeside reader = [&](const QString& path, const OpenedFile& opened) {
        auto d = invoice::read_invoice(path, opened.kind, opened.image);
        return std::function<void()>(
            [&read, d = std::move(d), i = paths.indexOf(path)] { read[size_t(i)] = d; });
    };
    for (auto _ : state) {
        // A fresh list and widget make each pass add all 100 files to an empty list.
        SourceList items;
        QListWidget lb;
        add_paths_to_list(items, &lb, paths, ui, reading ? reader : ReadBeside());
        benchmark::DoNotOptimize(items.data());
    }
}
// Wall-clock time, because the main thread's CPU time would miss the work done on the import
// workers.
BENCHMARK(BM_AddHundredFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, which is when Qt picks its platform; no display is
    // then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

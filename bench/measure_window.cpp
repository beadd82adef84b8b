// The invoice tab as a user drives it, timed and weighed: the real window and event loop on
// the offscreen platform, the files added through "添 加", a "multi" preview, page flips, "另存PDF"
// to a file, "打  印" to a spooler that drops what it is sent, "清 空" with the stale preview
// still on screen, and one more file added and removed, which ends what Ctrl+Z could bring
// back. Prints the time of each step and the process's resident memory after it (VmRSS) and
// at its peak so far (VmHWM), from /proc/self/status.
//
//     measure_window [--flips N] [--no-print] OUTPUT.pdf FILE...
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app.h"
#include "printing/spooler.h"

using namespace plenvor;

namespace {

long status_mb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ')[0].toLong() / 1024;
    return -1;
}

void report(const char* step, double ms) {
    std::printf("%-28s %9.0f ms   rss %5ld MB   peak %5ld MB\n", step, ms, status_mb("VmRSS:"),
                status_mb("VmHWM:"));
    std::fflush(stdout);
}

// Answers every dialog as the run needs: the files to add, the PDF's path, yes to every
// question; boxes are printed.
class ScriptedDialogs final : public Dialogs {
  public:
    QStringList files;
    QString pdf;
    void message(const FlowMessage& msg) override {
        if (msg.shown()) std::printf("  box %s: %s\n", qPrintable(msg.title), qPrintable(msg.text));
    }
    bool ask(const FlowMessage&, const QString&) override { return true; }  // "清 空" asks first
    int choose(const FlowMessage&, const QStringList&) override { return -1; }
    QStringList open_files(const QString&, const QString&) override { return files; }
    QString open_file(const QString&, const QString&) override { return {}; }
    QString save_file(const QString&, const QString&, const QString&, const QString&) override {
        return pdf;
    }
};

// A printer that takes every page and keeps none of it.
class DroppingSpooler final : public printing::Spooler {
    class Session final : public printing::PrinterSession {
      public:
        Size printable_area() override { return {4760, 6814}; }
        printing::Sheet sheet() override { return {}; }
        void prepare_page(const printing::RasterView&, const printing::DeviceRect&,
                          printing::Scaling) override {}
        int print_document(const std::string&) override { return ++jobs_; }

      private:
        int jobs_ = 0;
    };

  public:
    std::vector<std::string> printer_names() override { return {"drop"}; }
    std::string default_printer() override { return "drop"; }
    std::unique_ptr<printing::PrinterSession> open(const std::string&) override {
        return std::make_unique<Session>();
    }
    printing::JobStatus job_status(const std::string&, int) override {
        return {printing::JobStatus::kDone, {}};
    }
};

QPushButton* button(QWidget* tab, const QString& text) {
    for (auto* b : tab->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    std::fprintf(stderr, "no button %s\n", qPrintable(text));
    std::exit(2);
}

// Clicks and returns the milliseconds until the handler returned.
double timed_click(QWidget* tab, const QString& text) {
    QElapsedTimer t;
    t.start();
    button(tab, text)->click();
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    int flips = 10;
    bool print = true;
    while (!args.isEmpty() && args.front().startsWith(QStringLiteral("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QStringLiteral("--flips") && !args.isEmpty())
            flips = args.takeFirst().toInt();
        else if (opt == QStringLiteral("--no-print"))
            print = false;
        else
            args.clear();
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: measure_window [--flips N] [--no-print] OUTPUT.pdf FILE...\n");
        return 2;
    }

    auto* dialogs = new ScriptedDialogs;
    dialogs->pdf = args.takeFirst();
    dialogs->files = args;
    DroppingSpooler spooler;
    QMainWindow root;
    AppServices services;
    services.dialogs.reset(dialogs);
    services.spooler = &spooler;
    App app(&root, std::move(services));
    root.resize(1100, 800);
    root.show();
    QCoreApplication::processEvents();
    QWidget* tab = app.nb->widget(0);
    for (auto* r : tab->findChildren<QRadioButton*>())
        if (r->text() == QStringLiteral("多张发票自动排版打印（上下排版）")) r->click();
    report("start", 0);

    QElapsedTimer total;
    total.start();
    report("添 加 (list filled)", timed_click(tab, QStringLiteral("添 加")));
    report("预  览 (first page)", timed_click(tab, QStringLiteral("预  览")));
    std::printf("%-28s %9.0f ms\n", "  since the first click", double(total.elapsed()));

    double flip_sum = 0, flip_max = 0;
    for (int i = 0; i < flips; ++i) {
        const double ms = timed_click(tab, QStringLiteral("▼ 下一页"));
        flip_sum += ms;
        flip_max = std::max(flip_max, ms);
    }
    if (flips > 0) {
        std::printf("%-28s %9.0f ms   (mean of %d, longest %.0f ms)\n", "▼ 下一页",
                    flip_sum / flips, flips, flip_max);
        report("  after the flips", 0);
    }

    report("另存PDF", timed_click(tab, QStringLiteral("另存PDF")));
    if (print) report("打  印", timed_click(tab, QStringLiteral("打  印")));
    report("清 空", timed_click(tab, QStringLiteral("清 空")));
    // What the stale preview holds once it has settled.
    for (int s = 1; s <= 20; ++s) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        if (s % 5 == 0) report(qPrintable(QStringLiteral("  %1 s after 清 空").arg(s)), 0);
    }
    report("▲ 上一页 (stale)", timed_click(tab, QStringLiteral("▲ 上一页")));
    report("▲ 上一页 (stale)", timed_click(tab, QStringLiteral("▲ 上一页")));
    // Ctrl+Z could still bring the cleared files back; the next edit to undo lets go of them.
    dialogs->files = dialogs->files.mid(0, 1);
    timed_click(tab, QStringLiteral("添 加"));
    app._inv_lb->setCurrentRow(0);
    timed_click(tab, QStringLiteral("移 除"));
    QCoreApplication::processEvents();
    report("another file added, removed", 0);
    app._quit();
    return 0;
}

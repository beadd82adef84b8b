// The window's side of import and export: the "添 加" dialog and dropped files, and the
// "另存PDF" flow.
#include <QListWidget>
#include <QMainWindow>
#include <QSet>

#include <algorithm>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/busy.h"
#include "app/dialogs.h"
#include "core/errors.h"
#include "core/kernel_threads.h"
#include "core/ordered_pool.h"
#include "io/pdf_writer.h"
#include "io/source_import.h"

namespace plenvor {

void App::_add_files(SourceList& items, QListWidget* lb, const QString& title) {
    const QStringList paths = dialogs_->open_files(title, import_filter());
    if (paths.isEmpty()) return;
    _add_paths(items, lb, paths);
}

void App::_add_paths(SourceList& items, QListWidget* lb, const QStringList& paths) {
    // Paths already in the list, or earlier in this choice, are skipped without opening them,
    // exactly as adding them one by one would.
    std::vector<bool> wanted(size_t(paths.size()));
    QSet<QString> seen;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        wanted[size_t(i)] = !has_path(items, paths[i]) && !seen.contains(paths[i]);
        seen.insert(paths[i]);
    }
    // The files are opened on every core, a few ahead of the one being added; they are added,
    // and their failure boxes shown, strictly in the order chosen.
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    OrderedPool<OpenedFile> opening(int(paths.size()), threads, 2 * threads, [&](int i) {
        const KernelsOnThisThreadOnly one_thread_per_file;
        if (!wanted[size_t(i)]) return OpenedFile{};
        return open_chosen_file(paths[i], file_extension(paths[i]));
    });
    BusySession busy(root, QStringLiteral("正在导入文件…"), int(paths.size()));
    for (int i = 0; i < int(paths.size()); ++i) {
        OpenedFile opened = busy.run([&] { return opening.take(i); });
        if (wanted[size_t(i)]) {
            const AddOutcome out = add_opened_file(items, paths[i], std::move(opened));
            show_add_outcome(lb, out, &busy);
        }
        busy.step();
    }
}

void App::_add_one_file(SourceList& items, QListWidget* lb, const QString& p, const QString& ext,
                        BusySession* busy) {
    // Decoding runs off the GUI thread when a session is given; the failure box is modal, so
    // the next file waits until it is closed.
    auto add = [&] { return add_one_file(items, p, ext); };
    show_add_outcome(lb, busy ? busy->run(add) : add(), busy);
}

void App::show_add_outcome(QListWidget* lb, const AddOutcome& out, BusySession* busy) {
    if (out.kind == AddOutcome::Added) lb->addItem(out.label);
    if (out.kind == AddOutcome::Failed) {
        if (busy) busy->pause();
        show_message(FlowMessage::error(QStringLiteral("错误"), out.failure_text));
    }
}

void App::_do_save_pdf(const PageGenerator& gen_func, const QString& label) {
    run_flow(
        [&] {
            const PageList pages = BusySession(root, QStringLiteral("正在排版…")).run(gen_func);
            const QString path =
                dialogs_->save_file(QStringLiteral("另存为PDF"), QStringLiteral("PDF文件 (*.pdf)"),
                                    label + QStringLiteral(".pdf"), QStringLiteral("pdf"));
            if (path.isEmpty()) return;
            BusySession(root, QStringLiteral("正在保存 PDF…")).run([&] { save_pdf(pages, path); });
            show_message(FlowMessage::info(QStringLiteral("已保存为 PDF:\n") + path));
        },
        QStringLiteral("错误"));
}

}  // namespace plenvor

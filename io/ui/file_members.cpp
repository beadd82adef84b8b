// The window's side of import and export: the "添 加" dialog and dropped files, and the
// "另存PDF" flow.
#include <QListWidget>
#include <QMainWindow>

#include "app/app.h"
#include "app/busy.h"
#include "app/dialogs.h"
#include "core/errors.h"
#include "io/pdf_writer.h"
#include "io/source_import.h"

namespace plenvor {

void App::_add_files(SourceList& items, QListWidget* lb, const QString& title) {
    const QStringList paths = dialogs_->open_files(title, import_filter());
    if (paths.isEmpty()) return;
    _add_paths(items, lb, paths);
}

void App::_add_paths(SourceList& items, QListWidget* lb, const QStringList& paths) {
    BusySession busy(root, QStringLiteral("正在导入文件…"), int(paths.size()));
    for (const QString& p : paths) {
        _add_one_file(items, lb, p, file_extension(p), &busy);
        busy.step();
    }
}

void App::_add_one_file(SourceList& items, QListWidget* lb, const QString& p, const QString& ext,
                        BusySession* busy) {
    // Decoding runs off the GUI thread when a session is given; the failure box is modal, so
    // the next file waits until it is closed.
    auto add = [&] { return add_one_file(items, p, ext); };
    const AddOutcome out = busy ? busy->run(add) : add();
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

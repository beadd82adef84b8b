#include "io/ui/file_flows.h"

#include <QListWidget>
#include <QSet>
#include <algorithm>
#include <vector>

#include "io/batch_open.h"
#include "io/pdf_writer.h"
#include "io/source_import.h"
#include "ui/busy.h"
#include "ui/flow_ui.h"

namespace plenvor {

namespace {

void show_outcome(QListWidget* lb, const AddOutcome& out, FlowUi& ui, BusySession* busy) {
    if (out.kind == AddOutcome::Added) lb->addItem(out.label);
    if (out.kind == AddOutcome::Failed) {
        if (busy) busy->pause();
        ui.show(FlowMessage::error(QStringLiteral("错误"), out.failure_text));
    }
}

}  // namespace

void add_paths_to_list(SourceList& items, QListWidget* lb, const QStringList& paths, FlowUi& ui) {
    // Paths already in the list, or earlier in this choice, are skipped without opening them,
    // exactly as adding them one by one would.
    std::vector<bool> wanted(size_t(paths.size()));
    QSet<QString> seen;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        wanted[size_t(i)] = !has_path(items, paths[i]) && !seen.contains(paths[i]);
        seen.insert(paths[i]);
    }
    ui.run(
        [&] {
            // An opened image stays in the list; opening it took about as much again.
            BatchOpener<OpenedFile> opening(
                int(paths.size()),
                [&](int i) {
                    if (!wanted[size_t(i)]) return OpenedFile{};
                    return open_chosen_file(paths[i], file_extension(paths[i]));
                },
                [](const OpenedFile& f) {
                    return JobBytes{size_t(f.image.sizeInBytes()), size_t(f.image.sizeInBytes())};
                });
            BusySession busy(ui, QStringLiteral("正在导入文件…"), int(paths.size()));
            for (int i = 0; i < int(paths.size()); ++i) {
                OpenedFile opened = busy.run([&] { return opening.take(i); });
                if (wanted[size_t(i)])
                    show_outcome(lb, add_opened_file(items, paths[i], std::move(opened)), ui,
                                 &busy);
                busy.step();
            }
        },
        QStringLiteral("错误"));
}

void choose_and_add_files(SourceList& items, QListWidget* lb, const QString& title, FlowUi& ui) {
    const QStringList paths = ui.open_files(title, import_filter());
    if (!paths.isEmpty()) add_paths_to_list(items, lb, paths, ui);
}

void add_file_to_list(SourceList& items, QListWidget* lb, const QString& path, const QString& ext,
                      FlowUi& ui, BusySession* busy) {
    ui.run(
        [&] {
            auto add = [&] { return add_one_file(items, path, ext); };
            show_outcome(lb, busy ? busy->run(add) : add(), ui, busy);
        },
        QStringLiteral("错误"));
}

void save_pages_as_pdf(const PageGenerator& gen, const QString& label, FlowUi& ui) {
    ui.run(
        [&] {
            const PageList pages = BusySession(ui, QStringLiteral("正在排版…")).run(gen);
            const QString path =
                ui.save_file(QStringLiteral("另存为PDF"), QStringLiteral("PDF文件 (*.pdf)"),
                             label + QStringLiteral(".pdf"), QStringLiteral("pdf"));
            if (path.isEmpty()) return;
            BusySession(ui, QStringLiteral("正在保存 PDF…")).run([&] { save_pdf(pages, path); });
            ui.show(FlowMessage::info(QStringLiteral("已保存为 PDF:\n") + path));
        },
        QStringLiteral("错误"));
}

}  // namespace plenvor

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

// One failure as it always reads; several under one heading, each with its path and reason.
QString failures_text(const QStringList& failures) {
    if (failures.size() == 1) return failures.front();
    const QString heading = open_failure_text(QString(), QString()).section(u'\n', 0, 0) + u'\n';
    QStringList entries;
    for (const QString& f : failures)
        entries << (f.startsWith(heading) ? f.mid(heading.size()) : f);
    return QStringLiteral("%1 个文件无法打开：\n\n").arg(failures.size()) +
           entries.join(QStringLiteral("\n\n"));
}

}  // namespace

void add_paths_to_list(SourceList& items, QListWidget* lb, const QStringList& paths, FlowUi& ui,
                       const ReadBeside& read) {
    // Paths already in the list, or earlier in this choice, are skipped without opening them,
    // exactly as adding them one by one would.
    std::vector<bool> wanted(size_t(paths.size()));
    QSet<QString> seen;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        wanted[size_t(i)] = !has_path(items, paths[i]) && !seen.contains(paths[i]);
        seen.insert(paths[i]);
    }
    struct Opened {
        OpenedFile file;
        std::function<void()> then;  // the tab's reading, to be kept once the row is added
    };
    ui.run(
        [&] {
            // An opened image stays in the list; opening it took about as much again.
            BatchOpener<Opened> opening(
                int(paths.size()),
                [&](int i) {
                    if (!wanted[size_t(i)]) return Opened{};
                    Opened o{open_chosen_file(paths[i], file_extension(paths[i])), {}};
                    if (read && o.file.failure_text.isEmpty()) o.then = read(paths[i], o.file);
                    return o;
                },
                [](const Opened& o) {
                    const size_t bytes = size_t(o.file.image.sizeInBytes());
                    return JobBytes{bytes, bytes};
                });
            // Every file that could not be opened is told in one box at the end, not a box each.
            QStringList failures;
            {
                BusySession busy(ui, QStringLiteral("正在导入文件…"), int(paths.size()));
                for (int i = 0; i < int(paths.size()); ++i) {
                    Opened opened = busy.run([&] { return opening.take(i); });
                    if (wanted[size_t(i)]) {
                        const AddOutcome out =
                            add_opened_file(items, paths[i], std::move(opened.file));
                        if (out.kind == AddOutcome::Added && opened.then) opened.then();
                        if (out.kind == AddOutcome::Added) lb->addItem(out.label);
                        if (out.kind == AddOutcome::Failed) failures << out.failure_text;
                    }
                    busy.step();
                }
            }
            if (!failures.isEmpty())
                ui.show(FlowMessage::error(QStringLiteral("错误"), failures_text(failures)));
        },
        QStringLiteral("错误"));
}

void choose_and_add_files(SourceList& items, QListWidget* lb, const QString& title, FlowUi& ui,
                          const ReadBeside& read) {
    const QStringList paths = ui.open_files(title, import_filter());
    if (!paths.isEmpty()) add_paths_to_list(items, lb, paths, ui, read);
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

void save_pages_as_pdf(const PageSequenceGenerator& gen, const QString& label, FlowUi& ui) {
    ui.run(
        [&] {
            const PageSequence pages = BusySession(ui, QStringLiteral("正在排版…")).run(gen);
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

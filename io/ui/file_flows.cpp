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

namespace {

// One page to open and add: page `page` of file `file` of this choice, as an item of its own when
// `split`; `failure` when the file could not even be counted.
struct PageJob {
    int file = 0;
    int page = 0;
    int page_count = 1;
    bool split = false;
    QString failure;
};

// How many of its pages become items: all of them, or, when there are more than
// kPagesWithoutAsking and the user declines, only the first.
int pages_to_add(const QString& path, int count, FlowUi& ui, BusySession& busy) {
    if (count <= kPagesWithoutAsking) return count;
    busy.pause();
    const FlowMessage box{
        FlowMessage::Warning, QStringLiteral("页数较多"),
        QStringLiteral("%1 共有 %2 页，超过 %3 页。\n全部导入吗？选“取消”只导入第 1 页。")
            .arg(path)
            .arg(count)
            .arg(kPagesWithoutAsking)};
    return ui.ask(box, QStringLiteral("全部导入")) ? count : 1;
}

// Every page of every file, counted on the workers first: the pages to open and add, in file
// and page order, without the pages the list holds already.
std::vector<PageJob> every_page(const SourceList& items, const QStringList& files, FlowUi& ui) {
    BatchOpener<CountedFile> counting(
        int(files.size()),
        [&](int i) { return count_chosen_file(files[i], file_extension(files[i])); },
        // A count keeps nothing; reading a document's index takes a few megabytes at most.
        [](const CountedFile&) {
            return JobBytes{0, size_t(4) << 20};
        });
    std::vector<PageJob> jobs;
    BusySession busy(ui, QStringLiteral("正在读取页数…"), int(files.size()));
    for (int f = 0; f < int(files.size()); ++f) {
        const CountedFile counted = busy.run([&] { return counting.take(f); });
        busy.step();
        if (!counted.failure_text.isEmpty()) {
            jobs.push_back({f, 0, 1, false, counted.failure_text});
            continue;
        }
        const int pages = pages_to_add(files[f], counted.page_count, ui, busy);
        for (int p = 0; p < pages; ++p)
            if (!has_page(items, files[f], p))
                jobs.push_back({f, p, counted.page_count, pages > 1, {}});
    }
    return jobs;
}

}  // namespace

void add_paths_to_list(SourceList& items, QListWidget* lb, const QStringList& paths, FlowUi& ui,
                       const ReadBeside& read, bool all_pages) {
    // Paths already in the list, or earlier in this choice, are skipped without opening them,
    // exactly as adding them one by one would. With every page, a file is skipped page by page.
    QStringList files;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (seen.contains(path) || (!all_pages && has_page(items, path))) continue;
        seen.insert(path);
        files << path;
    }
    struct Opened {
        OpenedFile file;
        std::function<void()> then;  // the tab's reading, to be kept once the row is added
    };
    ui.run(
        [&] {
            std::vector<PageJob> jobs;
            if (all_pages) {
                jobs = every_page(items, files, ui);
            } else {
                for (int f = 0; f < int(files.size()); ++f) jobs.push_back({f, 0, 1, false, {}});
            }
            // An opened image stays in the list; opening it took about as much again.
            BatchOpener<Opened> opening(
                int(jobs.size()),
                [&](int i) {
                    const PageJob& job = jobs[size_t(i)];
                    const QString& path = files[job.file];
                    Opened o;
                    if (!job.failure.isEmpty())
                        o.file.failure_text = job.failure;
                    else if (job.split)
                        o.file =
                            open_chosen_page(path, file_extension(path), job.page, job.page_count);
                    else
                        o.file = open_chosen_file(path, file_extension(path));
                    if (read && o.file.failure_text.isEmpty()) o.then = read(path, o.file);
                    return o;
                },
                [](const Opened& o) {
                    const size_t bytes = size_t(o.file.image.sizeInBytes());
                    return JobBytes{bytes, bytes};
                });
            // Every file or page that could not be opened is told in one box at the end, not a
            // box each; the pages of a file that could be opened are kept.
            QStringList failures;
            {
                BusySession busy(ui, QStringLiteral("正在导入文件…"), int(jobs.size()));
                for (int i = 0; i < int(jobs.size()); ++i) {
                    Opened opened = busy.run([&] { return opening.take(i); });
                    const AddOutcome out =
                        add_opened_file(items, files[jobs[size_t(i)].file], std::move(opened.file));
                    if (out.kind == AddOutcome::Added && opened.then) opened.then();
                    if (out.kind == AddOutcome::Added) lb->addItem(out.label);
                    if (out.kind == AddOutcome::Failed) failures << out.failure_text;
                    busy.step();
                }
            }
            if (!failures.isEmpty())
                ui.show(FlowMessage::error(QStringLiteral("错误"), failures_text(failures)));
        },
        QStringLiteral("错误"));
}

void choose_and_add_files(SourceList& items, QListWidget* lb, const QString& title, FlowUi& ui,
                          const ReadBeside& read, bool all_pages) {
    const QStringList paths = ui.open_files(title, import_filter());
    if (!paths.isEmpty()) add_paths_to_list(items, lb, paths, ui, read, all_pages);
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

// "invoice" and "ticket": the documents are decoded and fitted on every core, in list order, a
// few files ahead of the page being composed; each page is composed into a recycled buffer and
// streamed to the output, so memory stays flat however many files there are.
#include <unistd.h>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/page_sink.h"
#include "cli/read_invoices.h"
#include "core/cut_lines.h"
#include "core/errors.h"
#include "core/geometry.h"
#include "core/page_layout.h"
#include "io/batch_open.h"
#include "io/source_import.h"

namespace plenvor::cli {

namespace {

struct DocumentKind {
    QStringList modes;
    QString default_mode;
    std::function<LayoutPlan(int n, const QString& mode)> plan;
    // Whether a JPEG may be decoded reduced to the size its box needs: photos of tickets, yes;
    // invoice scans keep every pixel, since sharp small print is where reducing in the DCT
    // shows most.
    bool reduce_jpeg = false;
};

template <class Mode>
DocumentKind kind_of(LayoutPlan (*plan)(int, Mode), bool reduce_jpeg) {
    return {mode_names<Mode>(), mode_text(start_mode<Mode>()),
            [plan](int n, const QString& mode) { return plan(n, parse_mode_option<Mode>(mode)); },
            reduce_jpeg};
}

struct ComposeArgs {
    QString mode;
    QString turn;  // "", "left" or "right"
    OutputSpec out;
    QStringList files;
    bool skip_duplicates = false;  // leave out the later copies of an invoice the list repeats
    bool cut_lines = false;        // dashed guides where the sheet is to be cut
    bool all_pages = false;        // each page of a PDF or OFD file is an item of its own
};

// A file fitted into its box, and the size it had when opened.
struct FittedFile {
    QImage image;
    size_t opened_bytes = 0;
    bool drawn = false;  // a PDF or OFD page, drawn by MuPDF
};

// What opening took besides the fitted result, for the opener's budget: the decoded file, and
// the decoder's own memory beside it, half as much again for an image file (a scan's compressed
// data) and as much again for a drawn page (MuPDF's heap); a turn makes one more copy.
size_t opening_bytes(size_t opened, bool drawn, bool turned) {
    return opened + (drawn ? opened : opened / 2) + (turned ? opened : 0);
}

// A file that could not be opened, with the reason shown in the open-failure text.
struct OpenFailure {
    QString path;
    QString reason;
};

// Every option of invoice and ticket; the rows store into `parsed`.
OptionTable compose_options(ComposeArgs& parsed, const DocumentKind& kind) {
    const OptionTable options = {
        {"--mode", true,
         [&](const QString& v) {
             if (!kind.modes.contains(v)) throw mode_usage_error(kind.modes);
             parsed.mode = v;
         }},
        {"--turn", true,
         [&](const QString& v) {
             if (v != QLatin1String("left") && v != QLatin1String("right"))
                 throw UsageError("--turn must be left or right");
             parsed.turn = v;
         }},
        {"--skip-duplicates", false, [&](const QString&) { parsed.skip_duplicates = true; }},
        {"--cut-lines", false, [&](const QString&) { parsed.cut_lines = true; }},
        {"--all-pages", false, [&](const QString&) { parsed.all_pages = true; }},
    };
    return options + output_options(parsed.out);
}

ComposeArgs parse_compose_args(const QStringList& args, const DocumentKind& kind) {
    ComposeArgs parsed{kind.default_mode, {}, {}, {}};
    read_options(args, compose_options(parsed, kind), parsed.files);
    check_output(parsed.out);
    return parsed;
}

// The paths in order, each exact path text once: a repeated path is skipped silently, as when a
// file already in a tab's list is chosen again.
QStringList without_duplicates(const QStringList& files) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& f : files) {
        if (seen.contains(f)) continue;
        seen.insert(f);
        unique.append(f);
    }
    return unique;
}

// Opens the item (a file, or one page of it), turns it by `turn` ("", "left" or "right") and fits
// it into `box`; without a box (an item the mode leaves out) it is only opened, to see that it
// can be. A JPEG is decoded reduced to the size its box needs when `reduce_jpeg` allows. Throws
// OpenFailure.
FittedFile open_and_fit(const ListItem& item, std::optional<Size> box, const QString& turn,
                        bool reduce_jpeg) {
    const QString& path = item.path;
    const bool turned = !turn.isEmpty();
    // The file's size as stored, learnt from its header when it is decoded reduced.
    QSize full;
    const NeededSize needed = [&](QSize stored) {
        full = stored;
        if (!box) return QSize(1, 1);
        const Size upright =
            turned ? Size{stored.height(), stored.width()} : Size{stored.width(), stored.height()};
        const Size fitted = fit_rect(upright, *box, false).size;
        return turned ? QSize(fitted.h, fitted.w) : QSize(fitted.w, fitted.h);
    };
    QImage image;
    try {
        if (item.split)
            image = open_source_page(path, source_kind(file_extension(path)), item.page).image;
        else
            image = reduce_jpeg ? open_source_image(path, needed) : open_source_image(path);
    } catch (const std::exception& e) {
        throw OpenFailure{item_name(item), QString::fromStdString(failure_reason(e, "打开文件"))};
    }
    if (full.isEmpty()) full = image.size();
    const size_t opened = size_t(image.sizeInBytes());
    if (turn == QLatin1String("left")) image = turn_left(image);
    if (turn == QLatin1String("right")) image = turn_right(image);
    if (turned) full.transpose();
    const bool drawn = source_kind(file_extension(path)) != SourceKind::Image;
    if (!box) return {{}, opened, drawn};
    return {img_fit_reduced(image, full, box->w, box->h), opened, drawn};
}

// Makes white every pixel of a reused page that none of `covered` (within the page) will be
// pasted over: most of a page is documents, and the paste overwrites them anyway.
void fill_white_around(QImage& page, std::vector<QRect> covered) {
    const QRect whole = page.rect();
    for (QRect& r : covered) r &= whole;
    std::sort(covered.begin(), covered.end(),
              [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    const qsizetype stride = page.bytesPerLine();
    uchar* bits = page.bits();
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = bits + stride * y;
        int x = 0;  // pixels before x are white or covered
        for (const QRect& r : covered) {
            if (r.isEmpty() || y < r.top() || y > r.bottom()) continue;
            if (r.left() > x) std::memset(row + 3 * x, 0xFF, size_t(r.left() - x) * 3);
            x = std::max(x, r.right() + 1);
        }
        if (x < page.width()) std::memset(row + 3 * x, 0xFF, size_t(page.width() - x) * 3);
    }
}

// Pastes the page's documents, taken from `take` by their index in the list, each centred in
// its slot, onto `page` (white around them), with the cut guides when asked for.
void compose_page(QImage& page, const PagePlan& plan, const std::function<QImage(int)>& take,
                  bool cut_lines) {
    std::vector<QImage> docs;
    std::vector<QRect> placed;
    for (const Placement& placement : plan) {
        docs.push_back(take(placement.item));
        const QSize size = docs.back().size();
        placed.emplace_back(
            QPoint(placement.centre.x - size.width() / 2, placement.centre.y - size.height() / 2),
            size);
    }
    if (page.isNull())
        page = a4_blank();
    else if (page.format() != QImage::Format_RGB888)
        fill_white(page);
    else
        fill_white_around(page, placed);
    std::vector<QSize> pasted;
    for (size_t i = 0; i < docs.size(); ++i) {
        paste_at(page, docs[i], placed[i].x(), placed[i].y());
        pasted.push_back(docs[i].size());
    }
    if (cut_lines) draw_cut_lines(page, plan, pasted);
}

// What opening the first file is expected to cost, as `bytes` below counts it, so that the
// opener starts as many files at once as the budget holds before any is done: the stored size
// from an image's header, or a page at 300 dpi for a PDF or OFD file.
JobBytes first_cost_estimate(const std::vector<ListItem>& files, const std::map<int, Size>& box_of,
                             bool turned) {
    if (files.empty()) return {};
    // Only a regular file's header is read: a pipe or device would wait or never end, and opening
    // refuses them anyway.
    QSize stored;
    const QString& first = files[0].path;
    const bool drawn = source_kind(file_extension(first)) != SourceKind::Image;
    if (!drawn && QFileInfo(first).isFile()) stored = QImageReader(first).size();
    if (stored.isEmpty()) stored = QSize(A4W, A4H);
    const size_t opened = size_t(stored.width()) * size_t(stored.height()) * 3;
    const auto box = box_of.find(0);
    const size_t fitted = box == box_of.end() ? 0 : size_t(box->second.w) * box->second.h * 3;
    return {std::min(fitted, opened), opening_bytes(opened, drawn, turned)};
}

class Progress {
  public:
    explicit Progress(int pages) : pages_(pages), shown_(pages > 1 && isatty(STDERR_FILENO)) {}
    void page_done(int done) {
        if (shown_) std::fprintf(stderr, "\r第 %d/%d 页", done, pages_);
    }
    ~Progress() {
        if (shown_) std::fputc('\n', stderr);
    }

  private:
    int pages_;
    bool shown_;
};

int run_compose(const QStringList& args, const DocumentKind& kind) {
    const ComposeArgs parsed = parse_compose_args(args, kind);
    QString uncounted;
    std::vector<ListItem> files =
        list_items(without_duplicates(parsed.files), parsed.all_pages, &uncounted);
    if (!uncounted.isEmpty()) {
        print_err(uncounted);
        return kFailed;
    }
    if (parsed.skip_duplicates) files = without_duplicate_invoices(files);

    LayoutPlan plan;
    try {
        plan = kind.plan(static_cast<int>(files.size()), parsed.mode);
    } catch (const UserInputError& e) {
        print_err(QString::fromUtf8(e.what()));
        return kNotEnoughInput;
    }

    // The box each used file is fitted into; files the mode leaves out are still opened, since
    // a file that cannot be opened is an error whether or not its page is made.
    std::map<int, Size> box_of;
    for (const PagePlan& page : plan)
        for (const Placement& p : page) box_of.emplace(p.item, p.box);

    auto prepare = [&](int index) {
        const auto box = box_of.find(index);
        return open_and_fit(files[size_t(index)],
                            box == box_of.end() ? std::nullopt : std::optional<Size>(box->second),
                            parsed.turn, kind.reduce_jpeg);
    };
    const bool turned = !parsed.turn.isEmpty();
    auto bytes = [turned](const FittedFile& f) {
        return JobBytes{size_t(f.image.sizeInBytes()),
                        opening_bytes(f.opened_bytes, f.drawn, turned)};
    };
    BatchOpener<FittedFile> pool(static_cast<int>(files.size()), prepare, bytes, kBatchBytes,
                                 first_cost_estimate(files, box_of, turned));
    auto sink = make_page_sink(parsed.out);
    Progress progress(static_cast<int>(plan.size()));
    try {
        int next_item = 0;
        std::map<int, QImage> fitted;
        // A file is taken from the opener in list order, also one the page does not use.
        auto take = [&](int item) {
            while (next_item <= item) {
                fitted[next_item] = pool.take(next_item).image;
                ++next_item;
            }
            return fitted.at(item);
        };
        QImage page;
        for (size_t p = 0; p < plan.size(); ++p) {
            compose_page(page, plan[p], take, parsed.cut_lines);
            fitted.clear();  // every layout uses its files in list order, page by page
            page = sink->add(std::move(page));
            progress.page_done(static_cast<int>(p) + 1);
        }
        for (; next_item < int(files.size()); ++next_item) pool.take(next_item);
    } catch (const OpenFailure& failure) {
        print_err(open_failure_text(failure.path, failure.reason));
        return kFailed;  // the sink is dropped unfinished: nothing is written
    }
    return sink->finish();
}

}  // namespace

int run_invoice_command(const QStringList& args) {
    static const DocumentKind kind = kind_of(plan_invoice_pages, false);
    return run_compose(args, kind);
}

int run_ticket_command(const QStringList& args) {
    static const DocumentKind kind = kind_of(plan_ticket_pages, true);
    return run_compose(args, kind);
}

QStringList compose_option_names() {
    ComposeArgs unused;
    return option_names(compose_options(unused, DocumentKind{}));
}

}  // namespace plenvor::cli

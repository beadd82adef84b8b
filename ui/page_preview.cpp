/*
 * Composes a tab's pages, keeps them and shows one at a time, scaled to the canvas. A preview runs
 * the generator and makes page 1 behind a busy session, then hands the pages to the cache; the
 * page buttons fetch other pages from that cache and move the shared index. The inputs read before
 * composing are kept beside the pages, and comparing them with the current ones decides whether
 * the out-of-date hint shows. build() has to run before a preview, a page step or clear_canvas(),
 * which use the widgets it makes.
 */
#include "ui/page_preview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/geometry.h"
#include "core/resize.h"
#include "ui/busy.h"
#include "ui/canvas.h"
#include "ui/controls.h"
#include "ui/flow_ui.h"

namespace plenvor {

QString page_label_text(int i, int n) {
    return QStringLiteral("预览打印：第 %1/%2 页").arg(i).arg(n);
}

void show_preview(Canvas* canvas, const QImage& img) {
    canvas->delete_all();
    // Layout changes still queued are applied first, so that the area measured below takes them
    // into account.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    canvas->drop_display_image();
    const QSize area = canvas->layout_size();
    // A 1000 x 2000 page on a 500 x 500 canvas is shown at 250 x 500, starting 125 pixels from the
    // left.
    const Fit fit = fit_rect({img.width(), img.height()}, {area.width(), area.height()}, true);
    const QImage shown = resize_lanczos(img, fit.size.w, fit.size.h);
    canvas->set_display_image(shown);
    canvas->create_image(QPoint(fit.offset.x, fit.offset.y), shown);
}

bool do_preview(const PageSequenceGenerator& gen, Canvas* cv, QLabel* lbl, PreviewPages& cache,
                int& idx, FlowUi& ui) {
    bool replaced = false;
    ui.run(
        [&] {
            // Page 1 is made before the old pages go: a page that cannot be made fails the
            // preview as the planning does, leaving the old one as it was.
            BusySession busy(ui, QStringLiteral("正在排版…"));
            PageSequence pages = busy.run(gen);
            const QImage first = busy.run([&] { return pages.page(0); });
            cache.replace(std::move(pages));
            idx = 0;
            // Set before the page is drawn: if drawing fails, the cache already holds the new
            // pages, and the caller must still record their inputs.
            replaced = true;
            show_preview(cv, first);
            lbl->setText(page_label_text(1, int(cache.size())));
        },
        QStringLiteral("错误"));
    return replaced;
}

void goto_page(int delta, const PreviewPages& cache, Canvas* cv, QLabel* lbl, int& idx) {
    if (cache.empty()) return;
    // On page 3 of 3, idx 2 plus 1 gives 3, which is past the end, so nothing happens.
    const int t = idx + delta;
    if (t < 0 || t >= int(cache.size())) return;
    const QImage page = cache.page(t);  // a page that cannot be made changes nothing
    idx = t;
    show_preview(cv, page);
    lbl->setText(page_label_text(t + 1, int(cache.size())));
}

void PagePreview::build(QWidget* parent, QBoxLayout* area, std::function<void()> on_prev_page,
                        std::function<void()> on_next_page) {
    area->setSpacing(4);
    cv = new Canvas(parent);
    area->addWidget(cv, 1);

    auto* nav = new QHBoxLayout;
    nav->setSpacing(0);
    pg_lbl = new QLabel(kNoPagesLabel, parent);
    pg_lbl->setAlignment(Qt::AlignCenter);
    nav->addSpacing(20);
    nav->addWidget(make_button(parent, QStringLiteral("▲ 上一页"), 10, std::move(on_prev_page)));
    nav->addSpacing(20);
    nav->addWidget(pg_lbl, 1);
    nav->addSpacing(20);
    nav->addWidget(make_button(parent, QStringLiteral("▼ 下一页"), 10, std::move(on_next_page)));
    nav->addSpacing(20);
    area->addLayout(nav);

    // Either line may be longer than the area is wide: it is cut rather than widening the
    // window, and its tooltip holds all of it.
    const auto status_line = [&](QLabel*& lbl, const char* name) {
        lbl = new QLabel(parent);
        lbl->setObjectName(QLatin1String(name));
        lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        lbl->setFixedHeight(lbl->fontMetrics().height() + 2);
        area->addWidget(lbl);
    };
    status_line(note_lbl, "pages_note");
    status_line(stale_lbl, "pages_out_of_date");
    note_lbl->setAlignment(Qt::AlignCenter);
    stale_lbl->setAlignment(Qt::AlignCenter);
    stale_lbl->setStyleSheet(QStringLiteral("color: #c04000; font-weight: bold;"));
    cache.clear();
    idx = 0;
    shown_.clear();
}

void PagePreview::preview(const PageSequenceGenerator& gen, FlowUi& ui) {
    // Read before composing: nothing can change the tab while the flow holds the window.
    PagesKey inputs = inputs_ ? inputs_() : PagesKey();
    // After a preview that replaced nothing, the old pages keep their old key, so the hint still
    // judges them by what they were made from.
    if (do_preview(gen, cv, pg_lbl, cache, idx, ui)) shown_ = std::move(inputs);
    inputs_changed();
}

bool PagePreview::out_of_date() const { return !cache.empty() && inputs_ && inputs_() != shown_; }

void PagePreview::inputs_changed() {
    if (!stale_lbl) return;
    const QString text = out_of_date() ? kOutOfDateText : QString();
    stale_lbl->setText(text);
    stale_lbl->setToolTip(text);
}

void PagePreview::set_note(const QString& text) {
    if (!note_lbl) return;
    note_lbl->setText(text);
    note_lbl->setToolTip(text);
}

void PagePreview::step(int delta, const PageSequenceGenerator& gen, FlowUi& ui) {
    // With no pages yet, either button shows page 1, whatever `delta` is.
    if (cache.empty()) return preview(gen, ui);
    ui.run([&] { goto_page(delta, cache, cv, pg_lbl, idx); }, QStringLiteral("错误"));
}

// The cached pages, the index and the label stay, so the page buttons can still draw a page
// afterwards.
void PagePreview::clear_canvas() {
    cv->delete_all();
    cv->drop_display_image();
}

}  // namespace plenvor

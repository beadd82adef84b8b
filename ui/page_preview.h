#pragma once
// The right side of every tab: a canvas that shows one page at a time, and under it the row
// "▲ 上一页", page label, "▼ 下一页" that steps through the pages of the tab's last preview.
#include <QImage>
#include <QString>
#include <functional>

#include "core/image_ops.h"

class QBoxLayout;
class QLabel;
class QWidget;

namespace plenvor {

class Canvas;
class FlowUi;

inline const QString kNoPagesLabel = QStringLiteral("预览打印：共 0 页");
// "预览打印：第 {i}/{n} 页", i counted from 1.
QString page_label_text(int i, int n);

// Shows `img` scaled to touch two opposite edges of the canvas (enlarged as well as reduced),
// centred, with a Lanczos filter; everything drawn before goes, and the canvas holds the
// scaled copy as its display image. `img` itself is neither changed nor kept.
void show_preview(Canvas* canvas, const QImage& img);

// Composes with `gen` off the GUI thread. On success the pages replace `cache` (the old pages
// released first), `idx` becomes 0, page 1 is shown and `lbl` reads "第 1/n 页". A failure is
// shown through `ui` (a UserInputError as the warning "提示", anything else as "错误") and
// leaves the cache, index, canvas and label as they were.
void do_preview(const PageGenerator& gen, Canvas* cv, QLabel* lbl, PageList& cache, int& idx,
                FlowUi& ui);

// Shows the page `delta` away from `idx` when it exists; otherwise nothing changes.
void goto_page(int delta, PageList& cache, Canvas* cv, QLabel* lbl, int& idx);

// One tab's preview: its canvas and label, and the pages of its last preview.
class PagePreview {
  public:
    // Adds the canvas (growing with the window) and the navigation row to `area`. The page
    // buttons call `on_prev_page` and `on_next_page`.
    void build(QWidget* parent, QBoxLayout* area, std::function<void()> on_prev_page,
               std::function<void()> on_next_page);

    // "预  览": a fresh preview from `gen`.
    void preview(const PageGenerator& gen, FlowUi& ui) {
        do_preview(gen, cv, pg_lbl, cache, idx, ui);
    }
    // The page buttons: before the first preview they preview; afterwards they step by `delta`.
    void step(int delta, const PageGenerator& gen, FlowUi& ui);
    // Deletes everything drawn on the canvas and drops its display image.
    void clear_canvas();

    Canvas* cv = nullptr;
    QLabel* pg_lbl = nullptr;
    PageList cache;
    int idx = 0;
};

}  // namespace plenvor

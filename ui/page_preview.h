#pragma once
// The right side of every tab: a canvas that shows one page at a time, and under it the row
// "▲ 上一页", page label, "▼ 下一页" that steps through the pages of the tab's last preview.
#include <QImage>
#include <QString>
#include <QVariantList>
#include <functional>

#include "core/image_ops.h"
#include "core/page_sequence.h"
#include "ui/preview_pages.h"

class QBoxLayout;
class QLabel;
class QWidget;

namespace plenvor {

class Canvas;
class FlowUi;

inline const QString kNoPagesLabel = QStringLiteral("预览打印：共 0 页");
// Under the page row while the pages shown no longer match the tab's settings.
inline const QString kOutOfDateText = QStringLiteral("设置已更改，请重新预览");
// "预览打印：第 {i}/{n} 页", i counted from 1.
QString page_label_text(int i, int n);

// Shows `img` scaled to touch two opposite edges of the canvas (enlarged as well as reduced),
// centred, with a Lanczos filter; everything drawn before goes, and the canvas holds the
// scaled copy as its display image. `img` itself is neither changed nor kept.
void show_preview(Canvas* canvas, const QImage& img);

// Plans the pages with `gen` and makes page 1 off the GUI thread. On success the pages replace
// `cache` (the old pages released first), `idx` becomes 0, page 1 is shown and `lbl` reads
// "第 1/n 页". A failure is shown through `ui` (a UserInputError as the warning "提示",
// anything else as "错误"); a failure of `gen` or of making page 1 leaves the cache, index,
// canvas and label as they were. Returns whether the pages were replaced.
bool do_preview(const PageSequenceGenerator& gen, Canvas* cv, QLabel* lbl, PreviewPages& cache,
                int& idx, FlowUi& ui);

// Shows the page `delta` away from `idx` when it exists (made or decoded on the spot);
// otherwise nothing changes. Throws OutOfMemory, before changing anything when the page
// itself cannot be made.
void goto_page(int delta, const PreviewPages& cache, Canvas* cv, QLabel* lbl, int& idx);

// What a tab's pages are made from (its mode, its switches, the identity of every image it
// lays out, each QImage::cacheKey). Two keys differ whenever the pages made from them could.
using PagesKey = QVariantList;

// One tab's preview: its canvas and label, the pages of its last preview, and the two lines
// under them: the tab's note (what the mode leaves out) and the hint that the pages shown are
// out of date.
class PagePreview {
  public:
    // Adds the canvas (growing with the window), the navigation row and the two status lines
    // to `area`. The page buttons call `on_prev_page` and `on_next_page`. The status lines keep
    // their height when empty, so that the canvas (whose image is drawn once) never shrinks
    // under a shown page.
    void build(QWidget* parent, QBoxLayout* area, std::function<void()> on_prev_page,
               std::function<void()> on_next_page);

    // What the tab's pages are made from at this moment; without it every preview is current.
    void set_inputs(std::function<PagesKey()> inputs) { inputs_ = std::move(inputs); }
    // To be called after anything that may change the pages: the hint shows while there are
    // pages on show whose inputs differ from the tab's.
    void inputs_changed();
    bool out_of_date() const;
    // The tab's note line: `text` (empty: none).
    void set_note(const QString& text);

    // "预  览": a fresh preview from `gen`; a successful one is current.
    void preview(const PageSequenceGenerator& gen, FlowUi& ui);
    // The page buttons: before the first preview they preview; afterwards they step by `delta`.
    void step(int delta, const PageSequenceGenerator& gen, FlowUi& ui);
    // Deletes everything drawn on the canvas and drops its display image.
    void clear_canvas();

    Canvas* cv = nullptr;
    QLabel* pg_lbl = nullptr;
    QLabel* note_lbl = nullptr;   // what the tab's mode leaves out
    QLabel* stale_lbl = nullptr;  // kOutOfDateText, or empty
    PreviewPages cache;
    int idx = 0;

  private:
    std::function<PagesKey()> inputs_;
    PagesKey shown_;  // the inputs of the pages in `cache`
};

}  // namespace plenvor

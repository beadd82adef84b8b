// Preview and page navigation, shared by every tab.
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/app.h"
#include "app/busy.h"
#include "app/canvas.h"
#include "app/preview_geometry.h"
#include "core/resize.h"

namespace plenvor {

namespace {
QString page_label(int i, int n) { return QStringLiteral("预览打印：第 %1/%2 页").arg(i).arg(n); }
}  // namespace

void App::_show_preview(Canvas* canvas, const QImage& img) {
    canvas->delete_all();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    canvas->drop_display_image();
    const FitRect fit = fit_in_canvas(img.size(), canvas->layout_size());
    const QImage shown = resize_lanczos(img, fit.size.width(), fit.size.height());
    canvas->set_display_image(shown);
    canvas->create_image(fit.top_left, shown);
}

void App::_do_preview(const PageGenerator& gen_func, Canvas* cv, QLabel* lbl, PageList& cache,
                      int& idx) {
    run_flow(
        [&] {
            PageList pages = BusySession(root, QStringLiteral("正在排版…")).run(gen_func);
            _clear_pages_cache(cache);
            cache = std::move(pages);
            idx = 0;
            _show_preview(cv, cache.front());
            lbl->setText(page_label(1, int(cache.size())));
        },
        QStringLiteral("错误"));
}

void App::_goto_page(int delta, PageList& cache, Canvas* cv, QLabel* lbl, int& idx) {
    if (cache.empty()) return;
    const int t = idx + delta;
    if (t < 0 || t >= int(cache.size())) return;
    idx = t;
    _show_preview(cv, cache[t]);
    lbl->setText(page_label(t + 1, int(cache.size())));
}

void App::_inv_prev() {
    _do_preview([this] { return _inv_gen_pages(); }, _inv_cv, _inv_pg_lbl, _inv_pages_cache,
                _inv_page_idx);
}

void App::_inv_prev_page() {
    if (_inv_pages_cache.empty()) return _inv_prev();
    _goto_page(-1, _inv_pages_cache, _inv_cv, _inv_pg_lbl, _inv_page_idx);
}

void App::_inv_next_page() {
    if (_inv_pages_cache.empty()) return _inv_prev();
    _goto_page(+1, _inv_pages_cache, _inv_cv, _inv_pg_lbl, _inv_page_idx);
}

void App::_tr_prev() {
    _do_preview([this] { return _tr_generate_pages(); }, _tr_cv, _tr_pg_lbl, _tr_pages_cache,
                _tr_page_idx);
}

void App::_tr_prev_page() {
    if (_tr_pages_cache.empty()) return _tr_prev();
    _goto_page(-1, _tr_pages_cache, _tr_cv, _tr_pg_lbl, _tr_page_idx);
}

void App::_tr_next_page() {
    if (_tr_pages_cache.empty()) return _tr_prev();
    _goto_page(+1, _tr_pages_cache, _tr_cv, _tr_pg_lbl, _tr_page_idx);
}

}  // namespace plenvor

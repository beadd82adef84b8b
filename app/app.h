#pragma once
// The one owner of the running program: the main window, every tab and piece of state, and the
// handlers the controls call. The work is done by the tab objects and the flows of each
// subsystem (ui, io/ui, printing/ui); the operations here keep their well-known names and
// forward to them in a line or two, so a reader finds every handler by name in one place. The
// tabs build their controls but call nothing of their own: App hands each tab its handlers by
// name as it builds it, so every control reaches exactly the handler the window's table names.
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/doc_tab.h"
#include "app/title.h"
#include "app/tray.h"
#include "core/image_ops.h"
#include "idcard/ui/id_tab.h"
#include "io/source_list.h"
#include "io/ui/file_flows.h"
#include "printing/spooler.h"
#include "printing/ui/printer_panels.h"
#include "ui/dialogs.h"
#include "ui/flow_ui.h"
#include "ui/page_preview.h"

class QComboBox;
class QSettings;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QTabWidget;
class QWidget;

namespace plenvor {

class BusySession;
class Canvas;
class PrintPanel;

// What the window talks to outside itself; tests hand in fakes.
struct AppServices {
    std::unique_ptr<Dialogs> dialogs;      // null: the Qt dialogs
    printing::Spooler* spooler = nullptr;  // null: the system's spooler; not owned
    std::optional<QString> icon_path;      // none: ICO_PATH()
    // Told the name of each handler ("_inv_add", …) as a control calls it, before it runs.
    std::function<void(const char* handler)> trace;
    // Where the window keeps what it remembers between runs; null: nothing is remembered.
    QSettings* settings = nullptr;
};

class App {
  public:
    static constexpr int LEFT_W = 340;

    // Builds the window on `root` and arms the start-up timers; does not enter the event loop.
    // `root` must outlive the App: its controls and timers call back into it.
    explicit App(QMainWindow* root, AppServices services = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- Shell -------------------------------------------------------------------------------
    // Safe from any state: with a dialog open or a worker running, the dialogs are closed and
    // the release waits until their flows have returned.
    void _quit();
    // Files given to the program (on its command line, or by a later start): added to the
    // invoice list as "添 加" adds them, the window raised with the invoice tab shown. While a
    // flow waits in a dialog or for a worker they wait for it; after a quit they are dropped.
    void _open_given_files(const QStringList& paths);
    static void _close_img(QImage& img) { close_img(img); }
    static void _clear_pages_cache(PageList& cache) { clear_pages_cache(cache); }

    // ---- Page generators -----------------------------------------------------------------------
    PageList _inv_gen_pages() { return inv_->generate_pages(); }
    PageList _tr_generate_pages() { return tr_->generate_pages(); }

    // ---- Adding files and saving ---------------------------------------------------------------
    void _add_files(SourceList& items, QListWidget* lb, const QString& title) {
        choose_and_add_files(items, lb, title, ui_);
    }
    // The invoice and ticket lists are their tabs': adding to them also reads the invoices.
    void _add_paths(SourceList& items, QListWidget* lb, const QStringList& paths);
    void _add_one_file(SourceList& items, QListWidget* lb, const QString& p, const QString& ext,
                       BusySession* busy = nullptr) {
        add_file_to_list(items, lb, p, ext, ui_, busy);
    }
    void _do_save_pdf(const PageSequenceGenerator& gen_func, const QString& label) {
        save_pages_as_pdf(gen_func, label, ui_);
    }

    // ---- Printers and printing -----------------------------------------------------------------
    void _load_printers_async() { panels_.load_printers(); }
    PrintPanel* _make_print_panel(QWidget* parent,
                                  const std::optional<QStringList>& printers = std::nullopt) {
        return panels_.make_panel(parent, printers);
    }
    void _do_print_safe(const PageSequenceGenerator& gen_func, PrintPanel* pv,
                        const QString& label) {
        print_pages(gen_func, pv, label, ui_, *spooler_);
    }

    // ---- Preview and page navigation -----------------------------------------------------------
    void _show_preview(Canvas* canvas, const QImage& img) { show_preview(canvas, img); }
    void _do_preview(const PageSequenceGenerator& gen_func, Canvas* cv, QLabel* lbl,
                     PreviewPages& cache, int& idx) {
        do_preview(gen_func, cv, lbl, cache, idx, ui_);
    }
    void _goto_page(int delta, PreviewPages& cache, Canvas* cv, QLabel* lbl, int& idx) {
        goto_page(delta, cache, cv, lbl, idx);
    }
    void _inv_prev() { inv_->preview_pages(); }
    void _inv_prev_page() { inv_->prev_page(); }
    void _inv_next_page() { inv_->next_page(); }
    void _tr_prev() { tr_->preview_pages(); }
    void _tr_prev_page() { tr_->prev_page(); }
    void _tr_next_page() { tr_->next_page(); }

    // ---- Invoice and ticket tabs ---------------------------------------------------------------
    void _build_invoice_tab() { inv_->build(nb, LEFT_W, invoice_handlers()); }
    void _build_train_tab() { tr_->build(nb, LEFT_W, ticket_handlers()); }
    void _inv_add() { inv_->add(); }
    void _inv_rm() { inv_->remove(); }
    void _inv_clr() { inv_->clear(); }
    void _inv_sel() { inv_->select(); }
    void _inv_print() { inv_->print(); }
    // The list's keys and drags: Ctrl+↑ / Ctrl+↓, rows dropped in front of a row, Ctrl+Z.
    void _inv_up() { inv_->move_up(); }
    void _inv_down() { inv_->move_down(); }
    void _inv_move(const std::vector<int>& rows, int before) { inv_->move_rows(rows, before); }
    void _inv_undo() { inv_->undo(); }
    void _tr_add() { tr_->add(); }
    void _tr_rm() { tr_->remove(); }
    void _tr_clr() { tr_->clear(); }
    void _tr_sel() { tr_->select(); }
    void _tr_print() { tr_->print(); }
    void _tr_up() { tr_->move_up(); }
    void _tr_down() { tr_->move_down(); }
    void _tr_move(const std::vector<int>& rows, int before) { tr_->move_rows(rows, before); }
    void _tr_undo() { tr_->undo(); }
    // The tab whose list `items` is does the work, so that its invoices and its undo follow.
    void _remove_item(SourceList& items, QListWidget* lb);
    void _clear_items(SourceList& items, QListWidget* lb);
    void _select_item(SourceList& items, QListWidget* lb, Canvas* cv);
    // The turn buttons "↺ 左 转" ("left") and "↻ 右 转" ("right") of either list.
    void _rotate_item(SourceList& items, QListWidget* lb, Canvas* cv, const QString& d);

    // ---- Identity-document tab ---------------------------------------------------------------
    void _id_type_changed() { id_->type_changed(); }
    idcard::SizeMm _get_crop_dims() const { return id_->crop_dims(); }
    void _build_idcard_tab();
    void _id_import(const QString& key) { id_->import(key); }
    void _id_import_path(const QString& key, const QString& path) { id_->import_path(key, path); }
    void _id_clear(const QString& key) { id_->clear(key); }
    void _id_switch_side() { id_->switch_side(); }
    void _id_prev() { id_->preview_pages(); }
    void _id_prev_page() { id_->prev_page(); }
    void _id_next_page() { id_->next_page(); }
    void _id_print() { id_->print(); }
    // "另存PDF": _do_save_pdf with _id_generate_pages, once corners moved but not confirmed
    // have been settled.
    void _id_save_pdf();
    void _id_show_source(const QString& key) { id_->show_source(key); }
    void _draw_crop_template(int cw, int ch, double mm_to_px) {
        id_->draw_crop_template(cw, ch, mm_to_px);
    }
    void _draw_crop_corners(const QString& key, std::optional<QSize> canvas = std::nullopt) {
        id_->draw_crop_corners(key, canvas);
    }
    void _id_show_cropped(const QString& key) { id_->show_cropped(key); }
    void _crop_on_press(QPointF pos) { id_->press(pos); }
    void _crop_on_move(QPointF pos) { id_->drag(pos); }
    void _crop_on_release() { id_->release(); }
    void _id_rotate(const QString& d) { id_->rotate(d); }
    void _id_rotate_angle(int delta) { id_->rotate_angle(delta); }
    void _id_corner_selected() { id_->corner_selected(); }
    void _id_move_corner(const QString& d) { id_->move_corner(d); }
    bool _on_id_arrow(const QString& d) { return id_->arrow(d); }  // true: the key was used
    void _id_confirm_crop() { id_->confirm_crop(); }
    void _id_auto_detect() { id_->auto_detect(); }
    QImage _id_scale_to_1to1(const QImage& img) const { return id_->scale_to_1to1(img); }
    PageList _id_generate_pages() const { return id_->generate_pages(); }

    // ---- Menus, dialogs, icons and tray --------------------------------------------------------
    void _load_icon();
    void _set_win32_icon();
    void _init_tray();
    void _tray_show();
    void _tray_quit() { _quit(); }
    void _build_menu();
    // The 文件 menu's "添加文件…", "另存PDF…" and "打印…": the action of the tab on show.
    void _menu_add();
    void _menu_save();
    void _menu_print();
    void _set_win_icon(QWidget* w);
    void _center_window(QWidget* w);
    void _show_help();
    void _show_about();

  private:
    void place_window();  // title, size and the centred position
    void build_tabs();
    DocTab* tab_of(const SourceList& items) const;  // the tab whose list it is, or null
    // What each tab's controls call: the handlers above, by name.
    DocTabHandlers invoice_handlers();
    DocTabHandlers ticket_handlers();
    idcard::IdTabHandlers idcard_handlers();
    // `f` as a control's handler that tells the trace its `name` first.
    template <class F>
    auto traced(const char* name, F f);

    // Declared before the state below: the tabs, flows and panels must exist before the names
    // that refer into them are bound.
    std::unique_ptr<Dialogs> dialogs_;
    printing::Spooler* spooler_;
    FlowUi ui_;
    PrinterPanels panels_;
    std::unique_ptr<DocTab> inv_;
    std::unique_ptr<DocTab> tr_;
    std::unique_ptr<idcard::IdTab> id_;

    void release_everything();
    QString icon_path_;
    std::function<void(const char*)> trace_;

  public:
    // ---- State, under the names the handlers and tests address -------------------------------
    // Widgets belong to `root`; lists, modes, pages and canvases belong to the tab objects and
    // are reached here by reference.
    QMainWindow* root;
    QIcon _tk_icon;
    QImage _icon_img;
    std::unique_ptr<Tray> _tray_icon;
    SourceList& invoices;
    SourceList& trains;
    std::optional<QStringList>& _printers;
    std::vector<QComboBox*>& _print_combos;
    QTabWidget* nb = nullptr;

    QListWidget*& _inv_lb;
    QString& _inv_mode;
    PrintPanel*& _inv_pv;
    PreviewPages& _inv_pages_cache;
    int& _inv_page_idx;
    Canvas*& _inv_cv;
    QLabel*& _inv_pg_lbl;

    QListWidget*& _tr_lb;
    QString& _tr_mode;
    PrintPanel*& _tr_pv;
    PreviewPages& _tr_pages_cache;
    int& _tr_page_idx;
    Canvas*& _tr_cv;
    QLabel*& _tr_pg_lbl;

    // The slots, the current slot and corner, and the document type live in the editor.
    idcard::IdEditor& id_editor;
    QString& _id_mode;
    bool& _id_wm_on;
    QString& _id_wm_tx;
    QComboBox*& _id_type_combo;
    QLineEdit*& _id_cw_e;
    QLineEdit*& _id_ch_e;
    QLabel*& _id_size_hint;
    std::map<QString, QLabel*>& _id_lbls;
    QLabel*& _id_rot_lbl;
    PrintPanel*& _id_pv;
    PreviewPages& _id_pages_cache;
    int& _id_page_idx;
    Canvas*& _id_cv;
    QLabel*& _id_pg_lbl;
};

}  // namespace plenvor

#pragma once
// The main window's owner: every piece of state of the running program and the handlers that
// the controls call. Handlers read their inputs, call the libraries and show the outcome.
// The operations are defined beside the subsystem they belong to: the page generators in
// core/ui, adding files and saving in io/ui, the print panel and print flow in printing/ui, the
// shell, preview and the invoice and ticket tabs here.
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/dialogs.h"
#include "core/flow_message.h"
#include "core/image_ops.h"
#include "io/source_list.h"
#include "printing/spooler.h"

class QComboBox;
class QLabel;
class QListWidget;
class QMainWindow;
class QTabWidget;
class QWidget;

namespace plenvor {

class BusySession;
class Canvas;
class PrintPanel;

inline const QString TITLE = QStringLiteral("Plenvor");
inline const QString VER = QStringLiteral("v2.0");
inline QString window_title() { return TITLE + ' ' + VER; }

// What the window talks to outside itself; tests hand in fakes.
struct AppServices {
    std::unique_ptr<Dialogs> dialogs;      // null: the Qt dialogs
    printing::Spooler* spooler = nullptr;  // null: the system's spooler; not owned
};

class App {
  public:
    static constexpr int LEFT_W = 340;
    using PageGenerator = std::function<PageList()>;

    // Builds the window on `root` and arms the start-up timers; does not enter the event loop.
    // `root` must outlive the App: its controls and timers call back into it.
    explicit App(QMainWindow* root, AppServices services = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Shell.
    void _quit();
    static void _close_img(QImage& img);
    static void _clear_pages_cache(PageList& cache);

    // Page generators.
    PageList _inv_gen_pages();
    PageList _tr_generate_pages();

    // Adding files and saving.
    void _add_files(SourceList& items, QListWidget* lb, const QString& title);
    void _add_paths(SourceList& items, QListWidget* lb, const QStringList& paths);
    void _add_one_file(SourceList& items, QListWidget* lb, const QString& p, const QString& ext,
                       BusySession* busy = nullptr);
    void _do_save_pdf(const PageGenerator& gen_func, const QString& label);

    // Printers and printing.
    void _load_printers_async();
    PrintPanel* _make_print_panel(QWidget* parent,
                                  const std::optional<QStringList>& printers = std::nullopt);
    void _do_print_safe(const PageGenerator& gen_func, PrintPanel* pv, const QString& label);

    // Preview and page navigation.
    void _show_preview(Canvas* canvas, const QImage& img);
    void _do_preview(const PageGenerator& gen_func, Canvas* cv, QLabel* lbl, PageList& cache,
                     int& idx);
    void _goto_page(int delta, PageList& cache, Canvas* cv, QLabel* lbl, int& idx);
    void _inv_prev();
    void _inv_prev_page();
    void _inv_next_page();
    void _tr_prev();
    void _tr_prev_page();
    void _tr_next_page();

    // Invoice and ticket tabs.
    void _build_invoice_tab();
    void _build_train_tab();
    void _inv_add();
    void _inv_rm();
    void _inv_clr();
    void _inv_sel();
    void _inv_print();
    void _tr_add();
    void _tr_rm();
    void _tr_clr();
    void _tr_sel();
    void _tr_print();
    void _remove_item(SourceList& items, QListWidget* lb);
    void _clear_items(SourceList& items, QListWidget* lb);
    void _select_item(SourceList& items, QListWidget* lb, Canvas* cv);
    void _rotate_item(SourceList& items, QListWidget* lb, Canvas* cv, const QString& d);

    // Identity-document tab: only the canvas and the page cache exist so far.
    void _build_idcard_tab();

    // Menus, icons and tray come later; these hooks keep their place in start-up and quit.
    void _load_icon() {}
    void _build_menu() {}
    void _init_tray() {}

    // State, named as the handlers address it. Widgets belong to `root`.
    QMainWindow* root;
    QImage _icon_img;
    SourceList invoices;
    SourceList trains;
    std::optional<QStringList> _printers;
    std::vector<QComboBox*> _print_combos;
    QTabWidget* nb = nullptr;

    QListWidget* _inv_lb = nullptr;
    QString _inv_mode;
    PrintPanel* _inv_pv = nullptr;
    PageList _inv_pages_cache;
    int _inv_page_idx = 0;
    Canvas* _inv_cv = nullptr;
    QLabel* _inv_pg_lbl = nullptr;

    QListWidget* _tr_lb = nullptr;
    QString _tr_mode;
    PrintPanel* _tr_pv = nullptr;
    PageList _tr_pages_cache;
    int _tr_page_idx = 0;
    Canvas* _tr_cv = nullptr;
    QLabel* _tr_pg_lbl = nullptr;

    PageList _id_pages_cache;
    int _id_page_idx = 0;
    Canvas* _id_cv = nullptr;
    QLabel* _id_pg_lbl = nullptr;

  private:
    struct TabTraits;
    struct TabWidgets;
    TabWidgets build_doc_tab(const TabTraits& tab_def);
    void show_message(const FlowMessage& msg);
    void show_add_outcome(QListWidget* lb, const AddOutcome& out, BusySession* busy);
    void run_flow(const std::function<void()>& flow, const QString& failure_title);

    std::unique_ptr<Dialogs> dialogs_;
    printing::Spooler* spooler_;
    bool quitting_ = false;
};

}  // namespace plenvor

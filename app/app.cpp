#include "app/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/chrome_dialogs.h"
#include "app/list_ops.h"
#include "app/resources.h"
#include "app/window_fit.h"
#include "app/window_memory.h"
#include "printing/print_flow.h"
#include "ui/arrow_keys.h"
#include "ui/canvas.h"

#ifdef _WIN32
#include "app/win/native_icons_win.h"
#endif

namespace plenvor {

namespace {

// Turns the window's close request into the program's quit, and refuses the default close so
// that the order of releasing stays ours.
class CloseFilter : public QObject {
  public:
    CloseFilter(QObject* parent, std::function<void()> on_close)
        : QObject(parent), on_close_(std::move(on_close)) {}

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close) return false;
        e->ignore();
        on_close_();
        return true;
    }

  private:
    std::function<void()> on_close_;
};

}  // namespace

App::App(QMainWindow* root_window, AppServices services)
    : dialogs_(services.dialogs ? std::move(services.dialogs)
                                : make_qt_dialogs(root_window, services.settings)),
      spooler_(services.spooler ? services.spooler : &system_spooler()),
      ui_(root_window, *dialogs_),
      panels_(*spooler_),
      inv_(std::make_unique<DocTab>(invoice_tab_def(), ui_, panels_)),
      tr_(std::make_unique<DocTab>(ticket_tab_def(), ui_, panels_)),
      id_(std::make_unique<idcard::IdTab>(ui_, panels_)),
      icon_path_(services.icon_path.value_or(ICO_PATH())),
      trace_(std::move(services.trace)),
      root(root_window),
      invoices(inv_->items()),
      trains(tr_->items()),
      _printers(panels_.printers),
      _print_combos(panels_.waiting),
      _inv_lb(inv_->lb()),
      _inv_mode(inv_->mode()),
      _inv_pv(inv_->pv()),
      _inv_pages_cache(inv_->preview().cache),
      _inv_page_idx(inv_->preview().idx),
      _inv_cv(inv_->preview().cv),
      _inv_pg_lbl(inv_->preview().pg_lbl),
      _tr_lb(tr_->lb()),
      _tr_mode(tr_->mode()),
      _tr_pv(tr_->pv()),
      _tr_pages_cache(tr_->preview().cache),
      _tr_page_idx(tr_->preview().idx),
      _tr_cv(tr_->preview().cv),
      _tr_pg_lbl(tr_->preview().pg_lbl),
      id_editor(id_->editor()),
      _id_mode(id_->mode()),
      _id_wm_on(id_->wm_on()),
      _id_wm_tx(id_->wm_tx()),
      _id_type_combo(id_->type_combo()),
      _id_cw_e(id_->cw_e()),
      _id_ch_e(id_->ch_e()),
      _id_size_hint(id_->size_hint()),
      _id_lbls(id_->lbls()),
      _id_rot_lbl(id_->rot_lbl()),
      _id_pv(id_->pv()),
      _id_pages_cache(id_->preview().cache),
      _id_page_idx(id_->preview().idx),
      _id_cv(id_->preview().cv),
      _id_pg_lbl(id_->preview().pg_lbl) {
    place_window();
    _load_icon();
    _build_menu();
    build_tabs();
    root->installEventFilter(new CloseFilter(root, [this] { _quit(); }));
    if (services.settings) remember_window(*this, *services.settings);
    QTimer::singleShot(200, root, [this] { _load_printers_async(); });
    QTimer::singleShot(500, root, [this] { _init_tray(); });
}

void App::place_window() {
    root->setWindowTitle(window_title());
    // A laptop's screen less its panel is shorter than the nominal window: there the window
    // takes what the screen holds, and each tab's column scrolls and its canvas shrinks to suit.
    place_at_start(root, QSize(900, 860), QSize(860, 780));
}

void App::build_tabs() {
    auto* body = new QWidget(root);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(8, 6, 8, 4);
    nb = new QTabWidget(body);
    outer->addWidget(nb);
    root->setCentralWidget(body);
    _build_invoice_tab();
    _build_train_tab();
    _build_idcard_tab();
}

template <class F>
auto App::traced(const char* name, F f) {
    return [this, name, f = std::move(f)](auto&&... args) -> decltype(f(args...)) {
        if (trace_) trace_(name);
        return f(args...);
    };
}

// A control's handler: the member function `name` of App, which the trace is told by the same
// name, so that what a test reads and what runs cannot part.
#define HANDLER(name) \
    traced(#name, [this](auto&&... args) -> decltype(this->name(args...)) { return name(args...); })

DocTab* App::tab_of(const SourceList& items) const {
    if (&items == &inv_->items()) return inv_.get();
    if (&items == &tr_->items()) return tr_.get();
    return nullptr;
}

void App::_add_paths(SourceList& items, QListWidget* lb, const QStringList& paths) {
    if (DocTab* tab = tab_of(items)) return tab->add_paths(paths);
    add_paths_to_list(items, lb, paths, ui_);
}

DocTabHandlers App::invoice_handlers() {
    return {
        .add = HANDLER(_inv_add),
        .remove = HANDLER(_inv_rm),
        .clear = HANDLER(_inv_clr),
        .select = HANDLER(_inv_sel),
        .drop = traced("_add_paths",
                       [this](const QStringList& p) { _add_paths(invoices, _inv_lb, p); }),
        .turn = traced("_rotate_item",
                       [this](const QString& d) { _rotate_item(invoices, _inv_lb, _inv_cv, d); }),
        .move_up = HANDLER(_inv_up),
        .move_down = HANDLER(_inv_down),
        .move_rows = HANDLER(_inv_move),
        .undo = HANDLER(_inv_undo),
        .preview = HANDLER(_inv_prev),
        .print = HANDLER(_inv_print),
        .save =
            traced("_do_save_pdf",
                   [this] { _do_save_pdf([this] { return inv_->pages(); }, inv_->save_label()); }),
        .prev_page = HANDLER(_inv_prev_page),
        .next_page = HANDLER(_inv_next_page)};
}

DocTabHandlers App::ticket_handlers() {
    return {.add = HANDLER(_tr_add),
            .remove = HANDLER(_tr_rm),
            .clear = HANDLER(_tr_clr),
            .select = HANDLER(_tr_sel),
            .drop = traced("_add_paths",
                           [this](const QStringList& p) { _add_paths(trains, _tr_lb, p); }),
            .turn = traced("_rotate_item",
                           [this](const QString& d) { _rotate_item(trains, _tr_lb, _tr_cv, d); }),
            .move_up = HANDLER(_tr_up),
            .move_down = HANDLER(_tr_down),
            .move_rows = HANDLER(_tr_move),
            .undo = HANDLER(_tr_undo),
            .preview = HANDLER(_tr_prev),
            .print = HANDLER(_tr_print),
            .save = traced(
                "_do_save_pdf",
                [this] { _do_save_pdf([this] { return tr_->pages(); }, tr_->save_label()); }),
            .prev_page = HANDLER(_tr_prev_page),
            .next_page = HANDLER(_tr_next_page)};
}

idcard::IdTabHandlers App::idcard_handlers() {
    return {.type_changed = HANDLER(_id_type_changed),
            .import = HANDLER(_id_import),
            .clear = HANDLER(_id_clear),
            .import_path = HANDLER(_id_import_path),
            .switch_side = HANDLER(_id_switch_side),
            .rotate = HANDLER(_id_rotate),
            .rotate_angle = HANDLER(_id_rotate_angle),
            .confirm_crop = HANDLER(_id_confirm_crop),
            .corner_selected = HANDLER(_id_corner_selected),
            .auto_detect = HANDLER(_id_auto_detect),
            .move_corner = HANDLER(_id_move_corner),
            .press = HANDLER(_crop_on_press),
            .drag = HANDLER(_crop_on_move),
            .release = HANDLER(_crop_on_release),
            .preview = HANDLER(_id_prev),
            .print = HANDLER(_id_print),
            .save = traced("_do_save_pdf", [this] { _id_save_pdf(); }),
            .prev_page = HANDLER(_id_prev_page),
            .next_page = HANDLER(_id_next_page)};
}

void App::_id_save_pdf() {
    if (id_->settle_unconfirmed_corners())
        _do_save_pdf([this] { return _id_generate_pages(); }, idcard::IdTab::label());
}

App::~App() = default;

void App::_remove_item(SourceList& items, QListWidget*) {
    if (DocTab* tab = tab_of(items)) tab->remove();
}
void App::_clear_items(SourceList& items, QListWidget*) {
    if (DocTab* tab = tab_of(items)) tab->clear();
}
void App::_select_item(SourceList& items, QListWidget* lb, Canvas* cv) {
    select_item(items, lb, cv);
}
void App::_rotate_item(SourceList& items, QListWidget* lb, Canvas* cv, const QString& d) {
    if (DocTab* tab = tab_of(items)) return tab->turn(d);  // a turn changes its pages
    ui_.run([&] { rotate_item(items, lb, cv, d); }, QStringLiteral("错误"));
}

void App::_build_idcard_tab() {
    id_->build(nb, LEFT_W, idcard_handlers());
    // The arrow keys are the main window's: they reach the handler whichever control has the
    // focus, and it decides whether they move a corner.
    install_arrow_keys(
        root, traced("_on_id_arrow", [this](const QString& d) { return _on_id_arrow(d); }));
}

void App::_open_given_files(const QStringList& paths) {
    if (ui_.quitting()) return;
    if (ui_.in_flow()) {
        QTimer::singleShot(200, root, [this, paths] { _open_given_files(paths); });
        return;
    }
    _tray_show();
    nb->setCurrentIndex(0);
    _add_paths(invoices, _inv_lb, paths);
}

void App::_quit() {
    ui_.request_quit([this] { release_everything(); });
}

void App::release_everything() {
    // No flow is on the stack any more, so nothing below pulls an object from under a caller.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != root && w->parentWidget() == root) delete w;
    if (_tray_icon) _tray_icon->stop();
    for (auto& it : invoices) _close_img(it.image);
    for (auto& it : trains) _close_img(it.image);
    inv_->forget_undo();
    tr_->forget_undo();
    _close_img(_icon_img);
    for (const QString& key : idcard::id_keys()) id_editor.clear(key);
    PagePreview* const previews[] = {&inv_->preview(), &tr_->preview(), &id_->preview()};
    for (PagePreview* p : previews) p->clear_canvas();
    for (PagePreview* p : previews) p->cache.clear();
    // exit(), not quit(): Qt 6's quit() first asks every window to close and gives up when one
    // refuses, and the main window refuses every close so that its close button comes here.
    // main destroys the window with its children once the loop has returned.
    QCoreApplication::exit(0);
    root->hide();
}

void App::_load_icon() {
    if (!QFileInfo(icon_path_).isFile()) return;  // no icon, no native icons, no tray
    _icon_img = load_largest_icon(icon_path_);
    if (!_icon_img.isNull()) {
        _tk_icon = QIcon(QPixmap::fromImage(_icon_img));
        root->setWindowIcon(_tk_icon);  // this window only, not a default for later ones
    }
    QTimer::singleShot(100, root, [this] { _set_win32_icon(); });
}

void App::_set_win32_icon() {
#ifdef _WIN32
    const std::wstring path = icon_path_.toStdWString();
    win::set_native_icons(reinterpret_cast<void*>(root->winId()), path.c_str());
#endif
}

void App::_init_tray() {
    if (_icon_img.isNull()) return;
    _tray_icon = std::make_unique<Tray>(
        _icon_img, root, [this] { _tray_show(); }, [this] { _tray_quit(); });
}

void App::_tray_show() {
    root->setWindowState(root->windowState() & ~Qt::WindowMinimized);
    root->show();
    root->raise();
    root->activateWindow();
}

void App::_build_menu() {
    QMenuBar* bar = root->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("文件(&F)"));
    // The entries of the tab on show, with the shortcuts people expect of them.
    file->addAction(QStringLiteral("添加文件…"), QKeySequence::Open, root, HANDLER(_menu_add));
    file->addAction(QStringLiteral("另存PDF…"), QKeySequence::Save, root, HANDLER(_menu_save));
    file->addAction(QStringLiteral("打印…"), QKeySequence::Print, root, HANDLER(_menu_print));
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), QKeySequence(Qt::CTRL | Qt::Key_Q), root,
                    HANDLER(_quit));
    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(QStringLiteral("使用说明"), QKeySequence(Qt::Key_F1), root,
                    HANDLER(_show_help));
    help->addSeparator();
    help->addAction(QStringLiteral("关    于"), root, HANDLER(_show_about));
}

void App::_menu_add() {
    switch (nb->currentIndex()) {
        case 0:
            return _inv_add();
        case 1:
            return _tr_add();
        default:
            return _id_import(id_editor.side());  // into the slot being edited
    }
}

void App::_menu_save() {
    switch (nb->currentIndex()) {
        case 0:
            return _do_save_pdf([this] { return inv_->pages(); }, inv_->save_label());
        case 1:
            return _do_save_pdf([this] { return tr_->pages(); }, tr_->save_label());
        default:
            return _id_save_pdf();
    }
}

void App::_menu_print() {
    switch (nb->currentIndex()) {
        case 0:
            return _inv_print();
        case 1:
            return _tr_print();
        default:
            return _id_print();
    }
}

void App::_set_win_icon(QWidget* w) {
    if (!_tk_icon.isNull()) w->setWindowIcon(_tk_icon);
}

void App::_center_window(QWidget* w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    w->adjustSize();
    QPoint pos = centred_position(root->pos(), root->size(), w->size());
    // Over a window as tall as the screen a dialog taller than it is moved onto the screen.
    if (const QScreen* screen = root->screen())
        pos = keep_inside(pos, w->size().grownBy(expected_frame(w)), screen->availableGeometry());
    w->move(pos);
    w->show();
}

void App::_show_help() {
    QDialog* dlg = make_help_dialog(root);
    _set_win_icon(dlg);
    _center_window(dlg);
}

void App::_show_about() {
    QDialog* dlg = make_about_dialog(root);
    _set_win_icon(dlg);
    _center_window(dlg);
}

#undef HANDLER

}  // namespace plenvor

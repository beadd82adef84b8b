#include "app/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/canvas.h"
#include "app/dialogs.h"
#include "core/errors.h"
#include "printing/print_flow.h"
#include "printing/ui/print_panel.h"

namespace plenvor {

namespace {

// Halves rounding down, also below zero (a screen smaller than the window).
int floor_half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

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
    : root(root_window),
      dialogs_(services.dialogs ? std::move(services.dialogs) : make_qt_dialogs(root_window)),
      spooler_(services.spooler ? services.spooler : &system_spooler()) {
    root->setWindowTitle(window_title());
    root->resize(900, 860);
    root->setMinimumSize(860, 780);
    // Centred by the nominal size; on a small screen the offsets go negative on purpose.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize s = screen->size();
        root->move(floor_half(s.width() - 900), floor_half(s.height() - 860));
    }

    _load_icon();
    _build_menu();

    auto* body = new QWidget(root);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(8, 6, 8, 4);
    nb = new QTabWidget(body);
    outer->addWidget(nb);
    root->setCentralWidget(body);

    _build_invoice_tab();
    _build_train_tab();
    _build_idcard_tab();

    root->installEventFilter(new CloseFilter(root, [this] { _quit(); }));
    QTimer::singleShot(200, root, [this] { _load_printers_async(); });
    QTimer::singleShot(500, root, [this] { _init_tray(); });
}

App::~App() = default;

void App::_build_idcard_tab() {
    auto* tab = new QWidget(nb);
    auto* lay = new QVBoxLayout(tab);
    _id_cv = new Canvas(tab);
    lay->addWidget(_id_cv);
    _id_cv->hide();
    _id_pages_cache.clear();
    _id_page_idx = 0;
    nb->addTab(tab, QStringLiteral("  证件打印  "));
}

void App::_quit() {
    if (quitting_) return;
    quitting_ = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != root && w->parentWidget() == root) delete w;
    // The tray does not exist yet; stopping it goes here.
    for (auto& it : invoices) _close_img(it.image);
    for (auto& it : trains) _close_img(it.image);
    _close_img(_icon_img);
    for (Canvas* cv : {_inv_cv, _tr_cv, _id_cv}) {
        cv->delete_all();
        cv->drop_display_image();
    }
    _clear_pages_cache(_inv_pages_cache);
    _clear_pages_cache(_tr_pages_cache);
    _clear_pages_cache(_id_pages_cache);
    // main destroys the window with its children once the loop has returned.
    QCoreApplication::quit();
    root->hide();
}

void App::_close_img(QImage& img) { img = QImage(); }

void App::_clear_pages_cache(PageList& cache) {
    for (QImage& page : cache) _close_img(page);
    cache.clear();
}

void App::show_message(const FlowMessage& msg) { dialogs_->message(msg); }

void App::run_flow(const std::function<void()>& flow, const QString& failure_title) {
    try {
        flow();
    } catch (const UserInputError& e) {
        show_message(FlowMessage::warning(QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        show_message(FlowMessage::error(failure_title, QString::fromUtf8(e.what())));
    }
}

}  // namespace plenvor

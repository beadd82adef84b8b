#include "ui/busy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

#include "core/thread_start.h"
#include "ui/flow_ui.h"

namespace plenvor {

namespace {
constexpr int SHOW_AFTER_MS = 500;
constexpr int POLL_MS = 50;

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Keeps user input away from the flow's window, its menus and dialogs while the work runs. The
// tray icon and its menu are windows of their own and stay reachable, so that the tray's 退出
// gets through at once; the event loop's own exclusion of user input would hold it back until
// the whole flow had ended.
class InputShield : public QObject {
  public:
    explicit InputShield(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputShield() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputShield(const InputShield&) = delete;
    InputShield& operator=(const InputShield&) = delete;

  protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (!is_user_input(e->type())) return false;
        if (auto* w = qobject_cast<QWidget*>(receiver))
            return w == window_ || window_->isAncestorOf(w);
        // A shortcut goes to its action, not to a widget. A menu's action belongs to the window
        // through its menu: Ctrl+S pressed during an import must not save meanwhile.
        for (QObject* o = receiver; o; o = o->parent())
            if (o == window_) return true;
        return false;
    }

  private:
    QWidget* window_;
};

// Joins a worker thread when the frame that started it is left, however it is left.
class JoinAtExit {
  public:
    explicit JoinAtExit(std::thread& worker) : worker_(worker) {}
    ~JoinAtExit() {
        if (worker_.joinable()) worker_.join();
    }
    JoinAtExit(const JoinAtExit&) = delete;
    JoinAtExit& operator=(const JoinAtExit&) = delete;

  private:
    std::thread& worker_;
};

}  // namespace

BusySession::BusySession(FlowUi& ui, const QString& text, int steps)
    : ui_(ui), text_(text), steps_(steps) {
    clock_.start();
}

BusySession::~BusySession() { delete dialog_; }

void BusySession::show_if_due() {
    if (clock_.elapsed() < SHOW_AFTER_MS || ui_.quitting()) return;
    if (!dialog_) {
        dialog_ = new QProgressDialog(text_, QString(), 0, steps_, ui_.window());
        dialog_->setWindowModality(Qt::WindowModal);  // the tray stays reachable
        dialog_->setWindowTitle(QStringLiteral("请稍候"));
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    dialog_->setValue(done_);
    if (!dialog_->isVisible()) dialog_->show();
}

void BusySession::step() {
    ++done_;
    show_if_due();
    if (!dialog_) return;
    const FlowUi::LocalLoop repainting(ui_);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BusySession::pause() {
    if (dialog_) dialog_->hide();
}

void BusySession::run_erased(const std::function<void()>& work) {
    ui_.check_cancelled();
    const FlowUi::LocalLoop waiting(ui_);
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    // Everything the wait needs is made before the worker starts, so that running out of memory
    // here leaves no thread behind. The poll also ends the wait when the worker's quit could not
    // be posted.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished) loop.quit();
        show_if_due();
    });
    const InputShield shield(ui_.window());
    auto guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        try {
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        } catch (...) {  // posting allocates; without it the poll ends the wait
        }
    };
    std::thread worker = try_start_thread(guarded);
    // The worker is waited for on every way out, also when an event handler of the wait throws
    // (out of memory while painting): it uses this frame's variables until it ends.
    const JoinAtExit joined(worker);
    if (!worker.joinable()) guarded();  // no thread to be had: the work blocks the window instead
    poll.start(POLL_MS);
    // The quit may have been posted before exec() starts; it is queued, so it is not lost.
    while (!finished) loop.exec();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace plenvor

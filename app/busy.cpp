#include "app/busy.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

namespace plenvor {

namespace {
constexpr int SHOW_AFTER_MS = 500;
constexpr int POLL_MS = 50;
}  // namespace

BusySession::BusySession(QWidget* parent, const QString& text, int steps)
    : parent_(parent), text_(text), steps_(steps) {
    clock_.start();
}

BusySession::~BusySession() { delete dialog_; }

void BusySession::show_if_due() {
    if (clock_.elapsed() < SHOW_AFTER_MS) return;
    if (!dialog_) {
        dialog_ = new QProgressDialog(text_, QString(), 0, steps_, parent_);
        dialog_->setWindowModality(Qt::ApplicationModal);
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
    if (dialog_) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BusySession::pause() {
    if (dialog_) dialog_->hide();
}

void BusySession::run_erased(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] { show_if_due(); });
    poll.start(POLL_MS);
    // The quit may have been posted before exec() starts; it is queued, so it is not lost.
    while (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace plenvor

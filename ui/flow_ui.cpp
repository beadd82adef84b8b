#include "ui/flow_ui.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <exception>

#include "core/errors.h"

namespace plenvor {

FlowUi::FlowUi(QWidget* window, Dialogs& dialogs) : window_(window), dialogs_(dialogs) {}

void FlowUi::show(const FlowMessage& msg) {
    if (quitting_ || !msg.shown()) return;
    const LocalLoop modal(*this);
    dialogs_.message(msg);
}

bool FlowUi::ask(const FlowMessage& msg, const QString& accept) {
    if (quitting_) return false;
    const LocalLoop modal(*this);
    return dialogs_.ask(msg, accept);
}

int FlowUi::choose(const FlowMessage& msg, const QStringList& choices) {
    if (quitting_) return -1;
    const LocalLoop modal(*this);
    return dialogs_.choose(msg, choices);
}

QStringList FlowUi::open_files(const QString& title, const QString& filter) {
    if (quitting_) return {};
    const LocalLoop modal(*this);
    return dialogs_.open_files(title, filter);
}

QString FlowUi::open_file(const QString& title, const QString& filter) {
    if (quitting_) return {};
    const LocalLoop modal(*this);
    return dialogs_.open_file(title, filter);
}

QString FlowUi::save_file(const QString& title, const QString& filter, const QString& proposed,
                          const QString& suffix) {
    if (quitting_) return {};
    const LocalLoop modal(*this);
    return dialogs_.save_file(title, filter, proposed, suffix);
}

void FlowUi::run(const std::function<void()>& flow, const QString& failure_title) {
    try {
        flow();
    } catch (const FlowCancelled&) {
    } catch (const UserInputError& e) {
        show(FlowMessage::warning(QString::fromUtf8(e.what())));
    } catch (const std::exception& e) {
        show(
            FlowMessage::error(failure_title, QString::fromStdString(failure_reason(e, "此操作"))));
    }
}

void FlowUi::request_quit(std::function<void()> finish) {
    if (quitting_) return;
    quitting_ = true;
    finish_ = std::move(finish);
    // Rejecting a dialog ends its exec() and lets the flow that opened it unwind; the flow
    // itself destroys whatever it holds on its stack.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
    finish_when_idle();
}

void FlowUi::check_cancelled() const {
    if (quitting_) throw FlowCancelled{};
}

void FlowUi::finish_when_idle() {
    if (loops_ > 0 || !finish_) return;
    const std::function<void()> finish = std::move(finish_);
    finish_ = nullptr;
    finish();
}

FlowUi::LocalLoop::LocalLoop(FlowUi& ui) : ui_(ui) { ++ui_.loops_; }

FlowUi::LocalLoop::~LocalLoop() {
    if (--ui_.loops_ > 0 || !ui_.finish_) return;
    // The flow that opened this loop is still on the stack: let it return first.
    QTimer::singleShot(0, ui_.window_, [flow_ui = &ui_] { flow_ui->finish_when_idle(); });
}

}  // namespace plenvor

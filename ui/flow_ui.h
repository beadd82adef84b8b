#pragma once
// What every flow the user starts (preview, add, import, save, print) needs from the window:
// the window that owns its dialogs, the message boxes and file dialogs, and the way a quit
// reaches it.
//
// A quit may arrive (from the tray) while a flow sits in a modal box or file dialog, or waits
// for a worker behind the progress dialog. Deleting anything then would pull objects from
// under the flow's stack, and releasing the lists would race the worker. So a quit closes the
// open dialogs through their own reject(), answers whatever the flow asks next as cancelled,
// and runs the real quit once no local event loop of a flow is left on the stack.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/flow_message.h"
#include "ui/dialogs.h"

class QWidget;

namespace plenvor {

// Thrown by the flow machinery (never by the libraries) to abandon a flow after a quit;
// FlowUi::run() drops it silently. Not a std::exception, so no generic handler swallows it.
struct FlowCancelled {};

class FlowUi {
  public:
    // `window` owns every dialog a flow shows; `dialogs` shows them. Both outlive this object.
    FlowUi(QWidget* window, Dialogs& dialogs);
    FlowUi(const FlowUi&) = delete;
    FlowUi& operator=(const FlowUi&) = delete;

    QWidget* window() const { return window_; }

    // The dialogs, through the Dialogs interface. After a quit: no box, cancelled answers.
    void show(const FlowMessage& msg);
    bool ask(const FlowMessage& msg, const QString& accept);
    int choose(const FlowMessage& msg, const QStringList& choices);  // -1 after a quit
    QStringList open_files(const QString& title, const QString& filter);
    QString open_file(const QString& title, const QString& filter);
    QString save_file(const QString& title, const QString& filter, const QString& proposed,
                      const QString& suffix);

    // Runs `flow`: a UserInputError becomes the warning box "提示", any other failure an error
    // box titled `failure_title` with its text, FlowCancelled nothing at all.
    void run(const std::function<void()>& flow, const QString& failure_title);

    // ---- Quit ------------------------------------------------------------------------------
    bool quitting() const { return quitting_; }
    // Whether a flow is inside a local event loop (a modal dialog, a wait for a worker).
    bool in_flow() const { return loops_ > 0; }
    // Closes every open dialog and arranges for `finish` to run exactly once: at once when no
    // flow is inside a local event loop, otherwise from the event loop after the last such
    // loop has ended. Later requests change nothing.
    void request_quit(std::function<void()> finish);
    // Throws FlowCancelled once a quit was requested; flows call it before each new step.
    void check_cancelled() const;

    // Marks the time a flow spends in a local event loop (a modal dialog, a wait for a worker).
    class LocalLoop {
      public:
        explicit LocalLoop(FlowUi& ui);
        ~LocalLoop();
        LocalLoop(const LocalLoop&) = delete;
        LocalLoop& operator=(const LocalLoop&) = delete;

      private:
        FlowUi& ui_;
    };

  private:
    void finish_when_idle();

    QWidget* window_;
    Dialogs& dialogs_;
    int loops_ = 0;
    bool quitting_ = false;
    std::function<void()> finish_;  // the quit still to run
};

}  // namespace plenvor

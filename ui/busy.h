#pragma once
// Long work with a visible sign of life. The work runs on a worker thread while the GUI thread
// waits in a local loop that repaints but lets no user input reach the flow's window, so the
// window stays blocked as before (the tray icon stays reachable); once the session has lasted
// half a second a modal progress dialog appears.
// Work passed to run() must not touch widgets. After a quit no new work starts: run() throws
// FlowCancelled, and work already running is waited for (it cannot be interrupted safely).
#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

class QProgressDialog;

namespace plenvor {

class FlowUi;

class BusySession {
  public:
    // `steps` > 0 shows a bar counting steps; 0 shows a bar without an end. The dialog belongs
    // to the flow's window.
    BusySession(FlowUi& ui, const QString& text, int steps = 0);
    ~BusySession();
    BusySession(const BusySession&) = delete;
    BusySession& operator=(const BusySession&) = delete;

    // Runs `work` off the GUI thread and returns its result; its exception is rethrown here.
    // Throws FlowCancelled, without running `work`, once a quit was requested.
    template <class F>
    auto run(F work) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            run_erased([&] { work(); });
        } else {
            std::optional<R> result;
            run_erased([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // One of `steps` steps is done.
    void step();

    // Hides the dialog while a modal box is shown between steps.
    void pause();

  private:
    void run_erased(const std::function<void()>& work);
    void show_if_due();

    FlowUi& ui_;
    QString text_;
    int steps_;
    int done_ = 0;
    QElapsedTimer clock_;
    QProgressDialog* dialog_ = nullptr;
};

}  // namespace plenvor

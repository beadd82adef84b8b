// Long work runs off the GUI thread behind a modal progress dialog that appears only when the
// work is not quick.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "fake_dialogs.h"
#include "ui/busy.h"
#include "ui/flow_ui.h"

using namespace plenvor;

class BusyTest : public QObject {
    Q_OBJECT
    test::DialogLog log_;
    test::FakeDialogs dialogs_{log_};

  private slots:
    void results_and_failures_reach_the_caller() {
        QWidget parent;
        FlowUi ui(&parent, dialogs_);
        BusySession busy(ui, "work");
        QCOMPARE(busy.run([] { return 42; }), 42);
        QVERIFY(busy.run([] { return std::this_thread::get_id(); }) != std::this_thread::get_id());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 busy.run([]() -> int { throw std::runtime_error("disk full"); }));
        QVERIFY(!parent.findChild<QProgressDialog*>());  // quick work shows nothing
    }

    void slow_work_shows_a_modal_dialog() {
        QWidget parent;
        parent.show();
        FlowUi ui(&parent, dialogs_);
        // The work lasts until the GUI thread has seen the modal dialog (or gives up after a
        // long time), so the check does not depend on how fast the machine is.
        std::atomic<bool> seen{false};
        QProgressDialog* modal_during_work = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
                modal_during_work = d;
                seen = true;
            }
        });
        poll.start(10);
        BusySession busy(ui, QStringLiteral("正在排版…"));
        busy.run([&] {
            for (int i = 0; i < 3000 && !seen; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QVERIFY(modal_during_work);
        QCOMPARE(modal_during_work->labelText(), QStringLiteral("正在排版…"));
    }

    // The window's shortcuts are held back with the rest of its input while the work runs:
    // Ctrl+S during an import does not save pages the import has not reached.
    void shortcuts_wait_for_the_work() {
        QMainWindow window;
        int saves = 0;
        QAction* save = window.menuBar()
                            ->addMenu(QStringLiteral("文件"))
                            ->addAction(QStringLiteral("另存PDF…"), QKeySequence::Save, &window,
                                        [&] { ++saves; });
        QVERIFY(save);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);  // outside the work the shortcut works

        FlowUi ui(&window, dialogs_);
        std::atomic<bool> pressed{false};
        QTimer::singleShot(0, [&] {
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            pressed = true;
        });
        BusySession(ui, QStringLiteral("正在导入文件…")).run([&] {
            for (int i = 0; i < 3000 && !pressed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QVERIFY(pressed);
        QCOMPARE(saves, 1);
    }

    void a_quit_cancels_the_next_step() {
        QWidget parent;
        FlowUi ui(&parent, dialogs_);
        bool finished = false;
        ui.request_quit([&] { finished = true; });
        QVERIFY(finished);  // nothing was under way
        bool ran = false;
        QVERIFY_THROWS_EXCEPTION(FlowCancelled, BusySession(ui, "work").run([&] { ran = true; }));
        QVERIFY(!ran);
    }
};

QTEST_MAIN(BusyTest)
#include "test_busy.moc"

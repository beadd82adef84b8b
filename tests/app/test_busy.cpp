// Long work runs off the GUI thread behind a modal progress dialog that appears only when the
// work is not quick.
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>
#include <stdexcept>
#include <thread>

#include "app/busy.h"

using namespace plenvor;

class BusyTest : public QObject {
    Q_OBJECT
  private slots:
    void results_and_failures_reach_the_caller() {
        QWidget parent;
        BusySession busy(&parent, "work");
        QCOMPARE(busy.run([] { return 42; }), 42);
        QVERIFY(busy.run([] { return std::this_thread::get_id(); }) != std::this_thread::get_id());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 busy.run([]() -> int { throw std::runtime_error("disk full"); }));
        QVERIFY(!parent.findChild<QProgressDialog*>());  // quick work shows nothing
    }

    void slow_work_shows_a_modal_dialog() {
        QWidget parent;
        parent.show();
        QWidget* modal_during_work = nullptr;
        BusySession busy(&parent, QStringLiteral("正在排版…"));
        QTimer::singleShot(800, [&] { modal_during_work = QApplication::activeModalWidget(); });
        busy.run([] { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); });
        QVERIFY(qobject_cast<QProgressDialog*>(modal_during_work));
        QCOMPARE(static_cast<QProgressDialog*>(modal_during_work)->labelText(),
                 QStringLiteral("正在排版…"));
    }
};

QTEST_MAIN(BusyTest)
#include "test_busy.moc"

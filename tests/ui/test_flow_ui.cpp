// A quit that arrives while a flow sits in a modal dialog: the dialog closes through its own
// reject(), the flow runs to its end without further dialogs, and only then does the quit run.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/errors.h"
#include "fake_dialogs.h"
#include "ui/dialogs.h"
#include "ui/flow_ui.h"

using namespace plenvor;

namespace {

// Closes whatever dialog is still open after a long time, so a broken quit fails the test
// instead of hanging it.
struct Watchdog {
    bool fired = false;
    QTimer timer;
    Watchdog() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            fired = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
        });
        timer.start(20000);
    }
};

}  // namespace

class FlowUiTest : public QObject {
    Q_OBJECT

  private slots:
    void quit_with_nothing_under_way_runs_at_once() {
        test::DialogLog log;
        test::FakeDialogs dialogs(log);
        QWidget window;
        FlowUi ui(&window, dialogs);
        int finished = 0;
        ui.request_quit([&] { ++finished; });
        ui.request_quit([&] { ++finished; });  // a second quit changes nothing
        QCOMPARE(finished, 1);
        // Afterwards nothing is shown and every question is answered as cancelled.
        ui.show(FlowMessage::warning("x"));
        QVERIFY(log.boxes.empty());
        QVERIFY(ui.open_files("t", "f").isEmpty());
        QVERIFY(ui.save_file("t", "f", "p.pdf", "pdf").isEmpty());
        QVERIFY(log.requests.empty());
    }

    void quit_during_a_box_waits_for_the_flow() {
        QWidget window;
        window.show();
        const std::unique_ptr<Dialogs> dialogs = make_qt_dialogs(&window);
        FlowUi ui(&window, *dialogs);
        const Watchdog watchdog;
        QStringList order;
        QTimer::singleShot(0, [&] {
            order << "quit asked";
            ui.request_quit([&] { order << "quit ran"; });
        });
        ui.run(
            [&] {
                ui.show(FlowMessage::warning(QStringLiteral("请至少添加 1 张发票图片。")));
                order << "box closed";
                ui.show(FlowMessage::info(QStringLiteral("not shown after a quit")));
                order << "flow ended";
            },
            QStringLiteral("错误"));
        QVERIFY(!watchdog.fired);
        QCOMPARE(order, QStringList({"quit asked", "box closed", "flow ended"}));
        QTRY_COMPARE(order.size(), 4);
        QCOMPARE(order.back(), QStringLiteral("quit ran"));
    }

    void quit_during_a_file_dialog_cancels_it() {
        QWidget window;
        window.show();
        const std::unique_ptr<Dialogs> dialogs = make_qt_dialogs(&window);
        FlowUi ui(&window, *dialogs);
        const Watchdog watchdog;
        bool quit_ran = false;
        QTimer::singleShot(0, [&] { ui.request_quit([&] { quit_ran = true; }); });
        const QStringList chosen = ui.open_files(QStringLiteral("选择发票图片或PDF"), "*.png");
        QVERIFY(!watchdog.fired);
        QVERIFY(chosen.isEmpty());
        QVERIFY(!quit_ran);  // the caller of open_files is still running
        QTRY_VERIFY(quit_ran);
    }

    // The real box of a choice: its buttons in order, then "取消"; pressing a choice gives its
    // index, and "取消", Escape or the title bar's close button give -1.
    void a_choice_box_answers_what_was_pressed() {
        QWidget window;
        window.show();
        const std::unique_ptr<Dialogs> dialogs = make_qt_dialogs(&window);
        const QStringList choices = {QStringLiteral("裁剪并继续"), QStringLiteral("按原图继续")};
        const struct {
            const char* name;
            std::function<void(QMessageBox*)> answer;
            int want;
        } cases[] = {
            {"first", [](QMessageBox* b) { b->buttons().at(0)->click(); }, 0},
            {"second", [](QMessageBox* b) { b->buttons().at(1)->click(); }, 1},
            {"取消", [](QMessageBox* b) { b->buttons().at(2)->click(); }, -1},
            {"Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, -1},
            {"closed", [](QMessageBox* b) { b->close(); }, -1},
        };
        for (const auto& c : cases) {
            const Watchdog watchdog;
            QStringList seen;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                for (QAbstractButton* b : box->buttons()) seen << b->text();
                c.answer(box);
            });
            const int got =
                dialogs->choose(FlowMessage::warning(QStringLiteral("证件1 的角点")), choices);
            QVERIFY2(!watchdog.fired, c.name);
            QVERIFY2(got == c.want, c.name);
            QCOMPARE(seen, choices + QStringList{QStringLiteral("取消")});
        }
    }

    void failures_become_boxes() {
        test::DialogLog log;
        test::FakeDialogs dialogs(log);
        QWidget window;
        FlowUi ui(&window, dialogs);
        ui.run([] { throw UserInputError("请至少导入一张证件图片。"); }, "打印错误");
        ui.run([] { throw std::runtime_error("磁盘已满"); }, "打印错误");
        ui.run([] { throw FlowCancelled{}; }, "打印错误");
        QCOMPARE(log.boxes.size(), size_t(2));
        QCOMPARE(log.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(log.boxes[0].text, QStringLiteral("请至少导入一张证件图片。"));
        QCOMPARE(log.boxes[1].title, QStringLiteral("打印错误"));
        QCOMPARE(log.boxes[1].icon, FlowMessage::Critical);
        QCOMPARE(log.boxes[1].text, QStringLiteral("磁盘已满"));
    }
};

QTEST_MAIN(FlowUiTest)
#include "test_flow_ui.moc"

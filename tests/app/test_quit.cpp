// Quitting from any state: with a message box, a file dialog or the progress dialog open and a
// worker composing pages. The dialog closes, its flow returns, and only then is everything
// released and the event loop ended.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "app/app.h"
#include "core/geometry.h"
#include "printing/fake_spooler.h"
#include "ui/canvas.h"

using namespace plenvor;

class QuitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> root_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<App> app_;
    QTimer watchdog_;

    // Clicks a button of the invoice tab.
    void click(const QString& text) {
        for (auto* b : app_->nb->widget(0)->findChildren<QPushButton*>())
            if (b->text() == text) return QTest::mouseClick(b, Qt::LeftButton);
        QFAIL(qPrintable("no button " + text));
    }

    // Posts the quit as soon as a dialog of type D is on screen.
    template <class D>
    void quit_when_shown() {
        auto* poll = new QTimer(root_.get());
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            if (!qobject_cast<D*>(QApplication::activeModalWidget())) return;
            poll->stop();
            dialog_seen_ = true;
            QTimer::singleShot(0, [this] {
                app_->_quit();
                quit_requested_ = true;
            });
        });
        poll->start(10);
    }

    void expect_released() {
        QVERIFY(dialog_seen_);
        QTRY_VERIFY(!root_->isVisible());
        for (const auto& it : app_->invoices) QVERIFY(it.image.isNull());
        for (Canvas* cv : {app_->_inv_cv, app_->_tr_cv, app_->_id_cv}) {
            QVERIFY(cv->items().empty());
            QVERIFY(cv->display_image().isNull());
        }
        QVERIFY(app_->_inv_pages_cache.empty());
        QVERIFY(!watchdog_fired_);
    }

    bool watchdog_fired_ = false;
    std::atomic<bool> quit_requested_{false};
    bool dialog_seen_ = false;

  private slots:
    void init() {
        root_ = std::make_unique<QMainWindow>();
        app_ = std::make_unique<App>(
            root_.get(), AppServices{nullptr, &spooler_, std::nullopt, {}});  // Qt dialogs
        root_->show();
        // A quit that fails to close a dialog fails the test instead of hanging it.
        watchdog_fired_ = false;
        quit_requested_ = false;
        dialog_seen_ = false;
        watchdog_.setSingleShot(true);
        watchdog_.disconnect();
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            watchdog_fired_ = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(0);
        });
        watchdog_.start(30000);
    }
    void cleanup() {
        watchdog_.stop();
        app_.reset();
        root_.reset();
        // The program's quit ends the application's event loops for good, so that no local
        // loop of a flow can start after it; the next test's window needs them back, which a
        // run of the application's own loop gives.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    void from_a_message_box() {
        quit_when_shown<QMessageBox>();
        click(QStringLiteral("预  览"));  // no invoices: the warning box
        expect_released();
    }

    void from_a_file_dialog() {
        quit_when_shown<QFileDialog>();
        click(QStringLiteral("添 加"));
        QVERIFY(app_->invoices.empty());
        expect_released();
    }

    void from_the_progress_dialog_while_composing() {
        // The worker keeps composing well after the quit was asked; nothing may be released
        // under it meanwhile.
        std::atomic<bool> released{false}, released_while_working{false};
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { released = !root_->isVisible(); });
        watch.start(5);
        quit_when_shown<QProgressDialog>();
        app_->_do_preview(
            [&] {
                for (int i = 0; i < 3000 && !quit_requested_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                released_while_working = released.load();
                return PageList{a4_blank()};
            },
            app_->_inv_cv, app_->_inv_pg_lbl, app_->_inv_pages_cache, app_->_inv_page_idx);
        QVERIFY(quit_requested_);
        QVERIFY(!released_while_working);
        expect_released();
    }
};

QTEST_MAIN(QuitTest)
#include "test_quit.moc"

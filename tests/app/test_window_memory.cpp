// The window remembers its settings between runs: two windows on one settings file, and one on a
// damaged file, driven through their controls.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "app/window_memory.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"
#include "printing/ui/print_panel.h"
#include "ui/controls.h"

using namespace plenvor;

namespace {

// Runs the whole window against a settings file in a temporary folder: a test puts values there,
// through the controls or as raw bytes, and checks what a freshly built window shows. start()
// builds store, window and App on that file; stop() takes them down so that the next start() can
// only know what was stored. init() deletes the file, so no test sees another's values. The last
// test needs no window and calls the remembered functions directly.
QCheckBox* check_box(QWidget* tab, const QString& caption) {
    for (auto* b : tab->findChildren<QCheckBox*>())
        if (b->text() == caption) return b;
    return nullptr;
}

// The whole caption must match, bracketed layout note included, so rewording a choice in the
// window means rewording it here.
QRadioButton* radio(QWidget* tab, const QString& caption) {
    for (auto* r : tab->findChildren<QRadioButton*>())
        if (r->text() == caption) return r;
    return nullptr;
}

// A line edit has no caption of its own, so its accessible name identifies it.
QLineEdit* edit_named(QWidget* tab, const QString& name) {
    for (auto* e : tab->findChildren<QLineEdit*>())
        if (e->accessibleName() == name) return e;
    return nullptr;
}

}  // namespace

class WindowMemoryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Shared by the windows of one test, so an empty boxes list at the end speaks for both starts.
    test::DialogLog log_;
    printing::FakeSpooler spooler_;
    // App gets plain pointers to the store and the window, so both are declared before it and
    // outlive it when members are destroyed in reverse order.
    std::unique_ptr<QSettings> store_;
    std::unique_ptr<QMainWindow> root_;
    std::unique_ptr<App> app_;

    QString settings_path() const { return dir_.filePath("Plenvor.conf"); }
    // With qt_dialogs set, services.dialogs stays null and App shows Qt's real dialogs instead of
    // the logging fakes.
    void start(bool qt_dialogs = false) {
        store_ = std::make_unique<QSettings>(settings_path(), QSettings::IniFormat);
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        if (!qt_dialogs) services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &spooler_;
        services.settings = store_.get();
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        root_->show();
        QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
        // The printers arrive from discovery.
        QTRY_COMPARE(app_->_inv_pv->printer_combo()->count(), 2);
        QTest::qWait(50);
    }
    // App goes first because it was given the other two. Resetting an empty pointer does nothing,
    // so cleanup() may call this again after a test has already stopped.
    void stop() {
        app_.reset();
        root_.reset();
        store_.reset();  // writes the file
    }
    QWidget* tab(int i) { return app_->nb->widget(i); }

  private slots:
    void init() {
        log_ = {};
        spooler_ = {};
        spooler_.names = {"Office", "Lab"};
        // The default is deliberately not the first name, so a check for "Lab" tells the default
        // printer from the first in the list.
        spooler_.default_name = "Lab";
        QFile::remove(settings_path());
    }
    void cleanup() { stop(); }

    // Values are moved off their defaults, and several on one tab only, so the checks on the other
    // tab catch settings that leak between tabs.
    void a_second_start_finds_every_value() {
        start();
        radio(tab(0), QStringLiteral("多张发票自动排版打印（上下排版）"))->click();
        check_box(tab(0), QStringLiteral("裁切线"))->click();
        check_box(tab(1), QStringLiteral("导入全部页面"))->click();
        radio(tab(1), QStringLiteral("4张车票打印（2×2同方向排版,旋转后效果更佳）"))->click();
        for (auto* r : tab(2)->findChildren<QRadioButton*>())
            if (r->property(kModeProperty) == QStringLiteral("row2")) r->click();
        QComboBox* printer = app_->_inv_pv->printer_combo();
        printer->setCurrentIndex(printer->findText("Office"));
        // QComboBox emits activated only for user interaction, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit printer->activated(printer->currentIndex());  // as a choice of the user's
        app_->_inv_pv->mono_radio()->click();
        app_->_inv_pv->copies_spin()->setValue(3);
        app_->_tr_pv->actual_size_check()->click();
        app_->_id_type_combo->setCurrentText(QStringLiteral("自定义"));
        app_->_id_cw_e->clear();
        // Key events make the field emit textEdited, which setText does not. The half in 90.5
        // shows that a fraction survives.
        QTest::keyClicks(app_->_id_cw_e, "90.5");
        app_->_id_ch_e->clear();
        QTest::keyClicks(app_->_id_ch_e, "60");
        check_box(tab(2), QStringLiteral("启用水印"))->click();
        QLineEdit* wm = edit_named(tab(2), QStringLiteral("文字水印"));
        // With everything selected, the committed text replaces the old watermark instead of being
        // inserted into it.
        wm->selectAll();
        QInputMethodEvent typed;  // Chinese comes from the input method
        typed.setCommitString(QStringLiteral("仅供报销使用"));
        QCoreApplication::sendEvent(wm, &typed);
        // Both dimensions differ from the 900 x 860 of a window without settings.
        root_->resize(1000, 820);
        root_->move(40, 30);
        stop();

        start();
        QCOMPARE(app_->_inv_mode, QStringLiteral("multi"));
        QVERIFY(check_box(tab(0), QStringLiteral("裁切线"))->isChecked());
        QVERIFY(!check_box(tab(1), QStringLiteral("裁切线"))->isChecked());
        QVERIFY(!check_box(tab(0), QStringLiteral("导入全部页面"))->isChecked());
        QVERIFY(check_box(tab(1), QStringLiteral("导入全部页面"))->isChecked());
        QCOMPARE(app_->_tr_mode, QStringLiteral("four"));
        QCOMPARE(app_->_id_mode, QStringLiteral("row2"));
        QCOMPARE(app_->_inv_pv->printer_combo()->currentText(), QStringLiteral("Office"));
        // The ticket tab's printer was never touched, so it still shows the default although the
        // invoice tab remembers Office.
        QCOMPARE(app_->_tr_pv->printer_combo()->currentText(), QStringLiteral("Lab"));
        QVERIFY(app_->_inv_pv->mono_radio()->isChecked());
        QCOMPARE(app_->_inv_pv->copies_spin()->value(), 3);
        QCOMPARE(app_->_tr_pv->copies_spin()->value(), 1);
        QVERIFY(app_->_tr_pv->actual_size_check()->isChecked());
        QCOMPARE(app_->_id_type_combo->currentText(), QStringLiteral("自定义"));
        QCOMPARE(app_->_id_cw_e->text(), QStringLiteral("90.5"));
        QCOMPARE(app_->_id_ch_e->text(), QStringLiteral("60"));
        QVERIFY(app_->_id_wm_on);
        QCOMPARE(app_->_id_wm_tx, QStringLiteral("仅供报销使用"));
        QCOMPARE(root_->size(), QSize(1000, 820));
        QVERIFY(log_.boxes.empty());
    }

    // Wrong types, values out of range, a printer that is gone, choices that do not exist,
    // bytes that are not UTF-8: the start of a window without settings, and no box.
    void a_damaged_file_gives_the_defaults() {
        QFile f(settings_path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Doubled backslashes put escape sequences into the file as text for QSettings to parse,
        // while single ones put in the raw bytes themselves. The width 1e400 is beyond the range
        // of a double.
        f.write(
            "[invoice]\nmode=bogus\ncut_lines=maybe\nall_pages=@Variant(\\0\\0\\0\\x7f)\nprinter="
            "Gone\ncolour=blue\n"
            "copies=99999\nactual_size=2\n[ticket]\nmode=@Variant(\\0\\0\\0\\x7f)\n"
            "copies=-1\nall_pages=\xff\n[id]\ntype=\xff\xfe\xb0\nwidth=1e400\nwatermark=\x01\n"
            "watermark_text=" +
            QByteArray(5000, 'x') +
            "\n[window]\ngeometry=@ByteArray(\\x1\\x2)\n"
            "\x80\x81garbage without a section\n");
        // Closing flushes the buffered bytes to disk before start() opens the file.
        f.close();
        start();
        QCOMPARE(app_->_inv_mode, QStringLiteral("two"));
        QCOMPARE(app_->_tr_mode, QStringLiteral("two22"));
        QVERIFY(!check_box(tab(0), QStringLiteral("裁切线"))->isChecked());
        QVERIFY(!check_box(tab(0), QStringLiteral("导入全部页面"))->isChecked());
        QVERIFY(!check_box(tab(1), QStringLiteral("导入全部页面"))->isChecked());
        QCOMPARE(app_->_inv_pv->printer_combo()->currentText(), QStringLiteral("Lab"));
        QVERIFY(app_->_inv_pv->color_radio()->isChecked());
        // An excessive count is dropped, not brought to the nearest limit: 99999 gives 1, as does
        // -1 on the ticket tab.
        QCOMPARE(app_->_inv_pv->copies_spin()->value(), 1);
        QCOMPARE(app_->_tr_pv->copies_spin()->value(), 1);
        QVERIFY(!app_->_inv_pv->actual_size_check()->isChecked());
        QCOMPARE(app_->_id_type_combo->currentIndex(), 0);
        QVERIFY(!app_->_id_wm_on);
        // The 5000-character text is refused whole rather than cut short.
        QCOMPARE(app_->_id_wm_tx, QStringLiteral("仅供XX使用"));
        QCOMPARE(root_->size(), QSize(900, 860));
        QVERIFY(log_.boxes.empty());
    }

    // The real file dialog of "添 加" opens where it was last used.
    void file_dialogs_open_where_they_were_last_used() {
        QDir(dir_.path()).mkpath("票据");
        const QString folder = dir_.filePath("票据");
        QImage img(40, 30, QImage::Format_RGB888);
        img.fill(Qt::red);
        QVERIFY(img.save(folder + "/发票.png"));
        QString opened_in;
        // Answers the dialog once it is up: `choose` picks the file, otherwise it is cancelled.
        QTimer poll;
        poll.setInterval(50);
        // Must be called before the click that opens the dialog, because the timer does its work
        // while the dialog's own event loop runs.
        auto answer = [&](bool choose) {
            // Drops the handler of the previous answer, which would otherwise run beside the new
            // one.
            poll.disconnect();
            // choose is captured by value because the parameter is gone by the time the timer
            // fires.
            QObject::connect(&poll, &QTimer::timeout, &poll, [&, choose] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    auto* dlg = qobject_cast<QFileDialog*>(w);
                    if (!dlg || !dlg->isVisible()) continue;
                    poll.stop();
                    // Read before setDirectory below changes it.
                    opened_in = dlg->directory().absolutePath();
                    if (!choose) return dlg->reject();
                    // As a user types the name into the dialog's name field and presses Enter.
                    dlg->setDirectory(folder);
                    auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    QVERIFY(name);
                    name->setText(QStringLiteral("发票.png"));
                    QTest::keyClick(name, Qt::Key_Return);
                }
            });
            poll.start();
        };
        start(true);
        answer(true);
        for (auto* b : tab(0)->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("添 加")) b->click();
        QTRY_COMPARE(app_->_inv_lb->count(), 1);
        // Shows that the folder was not the starting place anyway, so the second run's match must
        // come from memory.
        QVERIFY(opened_in != folder);
        stop();

        start(true);
        answer(false);
        for (auto* b : tab(0)->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("添 加")) b->click();
        QCOMPARE(opened_in, folder);
    }

    void checks_of_each_kind() {
        QSettings s(dir_.filePath("kinds.conf"), QSettings::IniFormat);
        s.setValue("b", true);
        s.setValue("n", 7);
        s.setValue("t", QStringLiteral("中文"));
        s.setValue("ctl", QStringLiteral("a\tb"));
        s.setValue("list", QStringList{"a", "b"});
        QCOMPARE(remembered::flag(s, "b"), std::optional<bool>(true));
        // A number is not taken as a flag, even though 7 would convert to true.
        QCOMPARE(remembered::flag(s, "n"), std::nullopt);
        QCOMPARE(remembered::whole(s, "n", 1, 99), std::optional<int>(7));
        QCOMPARE(remembered::whole(s, "n", 8, 99), std::nullopt);
        QCOMPARE(remembered::whole(s, "t", 1, 99), std::nullopt);
        // The limit counts characters, not bytes: the two characters pass a limit of 2 and fail a
        // limit of 1.
        QCOMPARE(remembered::text(s, "t", 2), std::optional<QString>("中文"));
        QCOMPARE(remembered::text(s, "t", 1), std::nullopt);
        // Three characters are well within 9, so it is the tab that gets this refused.
        QCOMPARE(remembered::text(s, "ctl", 9), std::nullopt);
        QCOMPARE(remembered::text(s, "list", 9), std::nullopt);
        QCOMPARE(remembered::text(s, "missing", 9), std::nullopt);
    }
};

QTEST_MAIN(WindowMemoryTest)
#include "test_window_memory.moc"

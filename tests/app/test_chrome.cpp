// The window's chrome: the menu bar, the help and about dialogs and their placement, the
// program's icon, and the tray's menu, including a quit from the tray with a dialog open.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "app/chrome_dialogs.h"
#include "app/resources.h"
#include "app/tray.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"

using namespace plenvor;

namespace {

QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

QAction* action(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QStringList label_texts(const QWidget* w) {
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
}

const QLabel* label(const QWidget* w, const QString& text) {
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == text) return l;
    return nullptr;
}

}  // namespace

class ChromeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMainWindow> root_;
    test::DialogLog log_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<App> app_;

    void start(const QString& icon) {
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &spooler_;
        services.icon_path = icon;
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        root_->show();
    }
    QDialog* open_dialog(const QString& title) {
        for (QDialog* d : root_->findChildren<QDialog*>())
            if (d->isVisible() && d->windowTitle() == title) return d;
        return nullptr;
    }

  private slots:
    void cleanup() {
        app_.reset();
        root_.reset();
    }

    void menu_bar() {
        start(ICO_PATH());
        const QList<QAction*> menus = root_->menuBar()->actions();
        QCOMPARE(texts(menus), QStringList({"文件(&F)", "帮助(&H)"}));
        QCOMPARE(texts(menus[0]->menu()->actions()),
                 QStringList({"添加文件…", "另存PDF…", "打印…", "--", "退出"}));
        QCOMPARE(texts(menus[1]->menu()->actions()), QStringList({"使用说明", "--", "关    于"}));
        QVERIFY(!menus[0]->menu()->isTearOffEnabled() && !menus[1]->menu()->isTearOffEnabled());
        menus[0]->menu()->actions().back()->trigger();  // "退出" is the program's quit
        QVERIFY(!root_->isVisible());
        QVERIFY(app_->_icon_img.isNull());
    }

    // The shortcuts reach the tab on show, from the keyboard of the main window.
    void shortcuts() {
        start(ICO_PATH());
        QApplication::setActiveWindow(root_.get());
        QVERIFY(QTest::qWaitForWindowActive(root_.get()));
        const struct {
            int tab;
            QString dialog;  // the title of the open dialog Ctrl+O shows
            QString empty;   // the warning Ctrl+P and Ctrl+S give with nothing added
        } rows[] = {
            {0, QStringLiteral("选择发票图片或PDF"), QStringLiteral("请至少添加 1 张发票图片。")},
            {1, QStringLiteral("选择火车票图片或PDF"),
             QStringLiteral("请至少添加 1 张火车票图片。")},
            {2, QStringLiteral("导入证件1图片或PDF"), QString()},
        };
        for (const auto& row : rows) {
            app_->nb->setCurrentIndex(row.tab);
            log_ = {};
            QTest::keyClick(root_.get(), Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(log_.requests.size(), size_t(1));
            QCOMPARE(log_.requests.back().title, row.dialog);
            for (Qt::Key key : {Qt::Key_P, Qt::Key_S}) {
                log_ = {};
                QTest::keyClick(root_.get(), key, Qt::ControlModifier);
                QCOMPARE(log_.boxes.size(), size_t(1));
                QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
                if (!row.empty.isEmpty()) QCOMPARE(log_.boxes.back().text, row.empty);
            }
        }
        QTest::keyClick(root_.get(), Qt::Key_F1);
        QDialog* help = open_dialog(QStringLiteral("使用说明"));
        QVERIFY(help);
        help->close();
        QTest::keyClick(root_.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!root_->isVisible());
    }

    // Buttons whose caption is only a symbol say what they do.
    void symbol_buttons_have_tips() {
        start(ICO_PATH());
        QStringList tipped;
        for (QPushButton* b : app_->nb->widget(2)->findChildren<QPushButton*>()) {
            if (b->text().size() != 1) continue;
            QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->text()));
            tipped << b->text();
        }
        tipped.sort();
        QStringList expected{"↷", "↶", "◀", "▲", "▼", "▶"};
        expected.sort();
        QCOMPARE(tipped, expected);
    }

    void help_dialog() {
        start(ICO_PATH());
        root_->move(40, 30);
        action(root_->menuBar()->actions()[1]->menu(), QStringLiteral("使用说明"))->trigger();
        QDialog* dlg = open_dialog(QStringLiteral("使用说明"));
        QVERIFY(dlg);
        QCOMPARE(dlg->windowModality(), Qt::WindowModal);
        QCOMPARE(dlg->parentWidget(), root_.get());
        QCOMPARE(dlg->minimumSize(), dlg->maximumSize());  // not resizable
        QVERIFY(!dlg->windowIcon().isNull());
        QCOMPARE(dlg->pos(), centred_position(root_->pos(), root_->size(), dlg->size()));

        const QLabel* heading = label(dlg, QStringLiteral("Plenvor 使用说明"));
        QVERIFY(heading);
        QCOMPARE(heading->font().pointSize(), 14);
        QVERIFY(heading->font().bold());
        QCOMPARE(help_lines().front(), QStringLiteral("【发票打印】"));
        QCOMPARE(help_lines().back(), QString(8, ' '));
        // Each tab's section, and the shortcuts the menus offer.
        // The ID section names the marks and buttons the tab shows for the automatic crop.
        for (const char* part : {"【车票打印】", "【证件打印】", "按实际尺寸打印", "Ctrl+O", "F1",
                                 "（已自动裁剪）", "裁剪并继续", "按原图继续", "✄ 裁剪确认"})
            QVERIFY2(help_lines().join('\n').contains(QString::fromUtf8(part)), part);
        const QLabel* body = label(dlg, help_lines().join('\n'));
        QVERIFY(body);
        QCOMPARE(body->font().pointSize(), 10);
        QVERIFY(body->width() <= 420);

        QPushButton* ok = dlg->findChild<QPushButton*>();
        QCOMPARE(ok->text(), QStringLiteral("确  定"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!open_dialog(QStringLiteral("使用说明")));
    }

    void about_dialog() {
        start(ICO_PATH());
        app_->_show_about();
        QDialog* dlg = open_dialog(QStringLiteral("关于"));
        QVERIFY(dlg);
        QCOMPARE(dlg->windowModality(), Qt::WindowModal);
        const QStringList shown = label_texts(dlg);
        QCOMPARE(shown.value(0), QStringLiteral("Plenvor"));
        QCOMPARE(label(dlg, "Plenvor")->font().pointSize(), 18);
        QVERIFY(label(dlg, "Plenvor")->font().bold());
        QCOMPARE(label(dlg, "v2.0")->font().pointSize(), 11);
        QVERIFY(
            shown.contains(QStringLiteral("一款简洁高效的发票、火车票、证件打印工具，\n支持 A4 "
                                          "纸自动排版、批量合并打印、PDF 导出。")));
        QVERIFY(shown.contains(about_copyright()));
        QCOMPARE(about_notice().size(), 4);
        const QLabel* notice = label(dlg, about_notice().join("\n\n"));
        QVERIFY(notice);
        QCOMPARE(notice->font().pointSize(), 9);
        QVERIFY(notice->styleSheet().contains("gray"));
        dlg->close();  // the title bar's close button
        QTRY_VERIFY(!open_dialog(QStringLiteral("关于")));
    }

    void placement_data() {
        QTest::addColumn<QPoint>("main_pos");
        QTest::addColumn<QSize>("main_size");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("centred") << QPoint(190, 82) << QSize(900, 860) << QSize(461, 547)
                                 << QPoint(409, 238);
        QTest::newRow("odd leftover goes right")
            << QPoint(0, 0) << QSize(900, 860) << QSize(401, 301) << QPoint(249, 279);
        QTest::newRow("larger than the window")
            << QPoint(10, 20) << QSize(300, 200) << QSize(461, 547) << QPoint(-71, -154);
        QTest::newRow("window off the screen")
            << QPoint(-20, -30) << QSize(860, 780) << QSize(200, 100) << QPoint(310, 310);
    }
    void placement() {
        QFETCH(QPoint, main_pos);
        QFETCH(QSize, main_size);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        QCOMPARE(centred_position(main_pos, main_size, dialog), expected);
    }

    void icon_loaded_or_absent() {
        start(ICO_PATH());
        QCOMPARE(app_->_icon_img.size(), QSize(256, 256));
        QVERIFY(app_->_icon_img.hasAlphaChannel());
        QVERIFY(!root_->windowIcon().isNull());
        QVERIFY(!app_->_tk_icon.isNull());
        QTRY_VERIFY(app_->_tray_icon);  // 500 ms after start
        cleanup();

        start(QStringLiteral("/no/such/Plenvor.ico"));
        QVERIFY(app_->_icon_img.isNull());
        QVERIFY(app_->_tk_icon.isNull());
        app_->_init_tray();  // what the start-up timer runs
        QVERIFY(!app_->_tray_icon);
        app_->_show_help();  // dialogs work without an icon
        QVERIFY(open_dialog(QStringLiteral("使用说明")));
    }

    void tray_menu() {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        int shown = 0, quits = 0;
        QObject context;
        Tray tray(
            icon, &context, [&] { ++shown; }, [&] { ++quits; });
        const QList<QAction*> entries = tray.menu()->actions();
        QCOMPARE(texts(entries), QStringList({"Plenvor v2.0", "--", "显示主窗口", "--", "退出"}));
        QVERIFY(!entries[0]->isEnabled());
        QCOMPARE(tray.menu()->defaultAction(), tray.show_action());
        // The actions run later, from the event loop.
        tray.show_action()->trigger();
        tray.quit_action()->trigger();
        QCOMPARE(shown + quits, 0);
        QTRY_COMPARE(shown, 1);
        QTRY_COMPARE(quits, 1);
    }

    void quit_from_the_tray_with_a_dialog_open() {
        start(ICO_PATH());
        app_->_init_tray();
        app_->_show_about();
        QPointer<QDialog> about = open_dialog(QStringLiteral("关于"));
        QVERIFY(about);
        app_->_tray_icon->quit_action()->trigger();
        QTRY_VERIFY(!root_->isVisible());
        QVERIFY(!about);  // closed and gone
        QVERIFY(app_->_icon_img.isNull());
        QVERIFY(!app_->_tray_icon || !app_->_tray_icon->visible());
    }

    void show_window_from_the_tray() {
        start(ICO_PATH());
        app_->_init_tray();
        root_->showMinimized();
        app_->_tray_icon->show_action()->trigger();
        QTRY_VERIFY(!(root_->windowState() & Qt::WindowMinimized));
        QVERIFY(root_->isVisible());
    }
};

QTEST_MAIN(ChromeTest)
#include "test_chrome.moc"

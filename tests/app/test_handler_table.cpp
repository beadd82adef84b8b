// The window's table of handlers: every control, pressed the way a user presses it, reaches App
// through the handler of its name, and through that one alone.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"
#include "ui/canvas.h"

using namespace plenvor;

namespace {

// A window with scripted dialogs whose trace records every handler a control calls.
struct Window {
    // Members are destroyed in reverse order, so app goes first, while the log, spooler, window
    // and trace it uses still exist. Keep app declared after them.
    test::DialogLog log;
    printing::FakeSpooler spooler;
    QMainWindow root;
    // Handler names in the order they were called. The callback that fills this holds the address
    // of the Window, so a Window must stay where it was built.
    std::vector<std::string> trace;
    std::unique_ptr<App> app;
    QString photo;

    explicit Window(const QString& photo_path) : photo(photo_path) {
        // One printer, also the default, so the print handlers find a printer to work with.
        spooler.names = {"Office"};
        spooler.default_name = "Office";
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log);
        services.spooler = &spooler;
        // The name is copied into a std::string, so the trace does not depend on how long the
        // caller's text lives.
        services.trace = [this](const char* name) { trace.emplace_back(name); };
        app = std::make_unique<App>(&root, std::move(services));
        root.show();
    }

    // Switches to the tab before returning its page, because controls on a hidden page are not
    // ready for mouse or keyboard input. Callers also use it for the switch alone.
    QWidget* tab(int i) {
        app->nb->setCurrentIndex(i);
        return app->nb->widget(i);
    }
    // Takes the first control of type W on the tab with exactly this caption, inner spaces
    // included. A missing control ends the program through qFatal, so a renamed button shows up by
    // name and no null is returned.
    template <class W>
    W* find(int tab_index, const char* text) {
        for (W* w : tab(tab_index)->findChildren<W*>())
            if (w->text() == QString::fromUtf8(text)) return w;
        qFatal("no control %s", text);
    }
    // Sends a press and a release to the widget, so a disabled button would not react and the
    // trace would stay empty.
    void click(int tab_index, const char* text) {
        QTest::mouseClick(find<QPushButton>(tab_index, text), Qt::LeftButton);
    }
    // A slot row's "添加" or "移除" on the identity tab.
    void click_row(const char* key, const char* text) {
        // The slot rows repeat the captions "添加" and "移除", so the caption alone is ambiguous. The
        // accessible description carries the slot's key, such as "证件2", and picks the row.
        for (QPushButton* b : tab(2)->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text) &&
                b->accessibleDescription() == QString::fromUtf8(key))
                return QTest::mouseClick(b, Qt::LeftButton);
        qFatal("no row button %s", text);
    }
    // Sends the events straight to the target, with no drag running on the desktop. The enter
    // event comes first, as in a real drag. For a list the target must be its viewport, which is
    // where item views receive drops. The events hold just a pointer to mime, which therefore has
    // to outlive them.
    void drop_photo(QWidget* target) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(photo)});
        QDragEnterEvent enter({2, 2}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop({2, 2}, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }
    // Puts the row into the widget directly, past App's own adding, so the selection handler is
    // the one call left to record.
    void select_a_row(QListWidget* lb) {
        lb->addItem(QStringLiteral("行"));
        lb->setCurrentRow(0);
    }
    // A key pressed while the list has the focus.
    void list_key(int tab_index, QListWidget* lb, int key, Qt::KeyboardModifiers mods) {
        tab(tab_index);
        // A failed wait marks the test as failed and leaves this helper alone; the caller still
        // goes on to compare the trace.
        QVERIFY(QTest::qWaitForWindowActive(&root));
        lb->setFocus();
        QTest::keyClick(lb, Qt::Key(key), mods);
    }
    // The list's own rows dragged and dropped below themselves.
    void drop_rows(QListWidget* lb) {
        // Adding the file records "_add_paths", so the trace is cleared afterwards and holds just
        // what the move causes.
        drop_photo(lb->viewport());  // a file in the list to drag
        trace.clear();
        // The model describes its row 0 in the list's own drag format, which carries no file URL
        // from this test and so differs from a dropped file. mimeData() returns a new object that
        // the caller must delete.
        std::unique_ptr<QMimeData> mime(lb->model()->mimeData({lb->model()->index(0, 0)}));
        QDragEnterEvent enter({2, 2}, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lb->viewport(), &enter);
        QDropEvent drop({2, 2}, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(lb->viewport(), &drop);
    }
    // Searches all actions below the menu bar, so the menus need not be opened. The caption must
    // match exactly, as with the four spaces in "关    于".
    void menu(const char* text) {
        for (QAction* a : root.menuBar()->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(text)) return a->trigger();
        qFatal("no menu entry %s", text);
    }
    Canvas* id_canvas() {
        tab(2);
        return app->_id_cv;
    }
};

// One line of the table. The control's name serves the failure message, the handler is the name
// expected in the trace, and press works on the Window it is given, so a row keeps no state of its
// own.
struct Row {
    const char* control;
    std::string handler;
    std::function<void(Window&)> press;
};

// Every button of one of the two list tabs, by caption.
std::vector<Row> list_tab_rows(int tab, const char* prefix) {
    // The prefix completes the names that differ between the tabs: "_inv_" and "add" give
    // "_inv_add", "_tr_" and "add" give "_tr_add". Rotating and saving a PDF go to handlers shared
    // by both tabs and take no prefix.
    const std::string p = prefix;
    const std::pair<const char*, std::string> buttons[] = {
        {"添 加", p + "add"},         {"移 除", p + "rm"},         {"清 空", p + "clr"},
        {"↺ 左 转", "_rotate_item"},  {"↻ 右 转", "_rotate_item"}, {"预  览", p + "prev"},
        {"打  印", p + "print"},      {"另存PDF", "_do_save_pdf"}, {"▲ 上一页", p + "prev_page"},
        {"▼ 下一页", p + "next_page"}};
    std::vector<Row> rows;
    // The lambda runs after this function has returned, so it copies the tab number and the
    // caption pointer. The pointer leads to a string literal, which outlives the local array.
    for (const auto& [caption, handler] : buttons)
        rows.push_back({caption, handler, [tab, caption](Window& w) { w.click(tab, caption); }});
    return rows;
}

}  // namespace

class HandlerTableTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString photo_;

  private slots:
    // Runs once before the tests. The picture lives in dir_, which deletes it along with the
    // folder when the test object is destroyed.
    void initTestCase() {
        QImage img(400, 300, QImage::Format_RGB888);
        img.fill(Qt::darkCyan);
        photo_ = dir_.filePath(QStringLiteral("照片.png"));
        QVERIFY(img.save(photo_));
    }

    void every_control_calls_the_handler_of_its_name() {
        std::vector<Row> rows = list_tab_rows(0, "_inv_");
        // The returned vector lives until the loop ends, so its rows can be moved out rather than
        // copied.
        for (Row& r : list_tab_rows(1, "_tr_")) rows.push_back(std::move(r));
        const std::vector<Row> others = {
            {"invoice list selection", "_inv_sel",
             [](Window& w) { w.select_a_row(w.app->_inv_lb); }},
            {"ticket list selection", "_tr_sel", [](Window& w) { w.select_a_row(w.app->_tr_lb); }},
            {"file dropped on the invoice list", "_add_paths",
             [](Window& w) { w.drop_photo(w.app->_inv_lb->viewport()); }},
            {"file dropped on the ticket list", "_add_paths",
             [](Window& w) { w.drop_photo(w.app->_tr_lb->viewport()); }},
            {"Delete on the invoice list", "_inv_rm",
             [](Window& w) { w.list_key(0, w.app->_inv_lb, Qt::Key_Delete, {}); }},
            {"Ctrl+Up on the ticket list", "_tr_up",
             [](Window& w) { w.list_key(1, w.app->_tr_lb, Qt::Key_Up, Qt::ControlModifier); }},
            {"Ctrl+Down on the invoice list", "_inv_down",
             [](Window& w) { w.list_key(0, w.app->_inv_lb, Qt::Key_Down, Qt::ControlModifier); }},
            {"Ctrl+Z on the ticket tab", "_tr_undo",
             [](Window& w) { w.list_key(1, w.app->_tr_lb, Qt::Key_Z, Qt::ControlModifier); }},
            {"rows dragged within the invoice list", "_inv_move",
             [](Window& w) { w.drop_rows(w.app->_inv_lb); }},
            {"证件类型", "_id_type_changed",
             [](Window& w) {
                 w.tab(2);
                 // The combo box reports a change of index, not a repeated choice, so the index
                 // set here must differ from the one it starts with.
                 w.app->_id_type_combo->setCurrentIndex(1);
             }},
            {"证件2 添加", "_id_import", [](Window& w) { w.click_row("证件2", "添加"); }},
            {"证件2 移除", "_id_clear", [](Window& w) { w.click_row("证件2", "移除"); }},
            {"file dropped on a slot row", "_id_import_path",
             [](Window& w) {
                 // The label found by the slot's key sits inside the row, and the drop is aimed at
                 // the row widget around it.
                 w.drop_photo(w.app->_id_lbls.at(QStringLiteral("证件3"))->parentWidget());
             }},
            {"file dropped on the crop canvas", "_id_import_path",
             [](Window& w) { w.drop_photo(w.id_canvas()); }},
            {"slot radio 证件2", "_id_switch_side",
             [](Window& w) { w.find<QRadioButton>(2, "证件2")->click(); }},
            {"↺ 旋转", "_id_rotate", [](Window& w) { w.click(2, "↺ 旋转"); }},
            {"↷", "_id_rotate_angle", [](Window& w) { w.click(2, "↷"); }},
            {"↶", "_id_rotate_angle", [](Window& w) { w.click(2, "↶"); }},
            {"✄ 裁剪确认", "_id_confirm_crop", [](Window& w) { w.click(2, "✄ 裁剪确认"); }},
            {"corner radio 右上", "_id_corner_selected",
             [](Window& w) { w.find<QRadioButton>(2, "右上")->click(); }},
            {"自动识别", "_id_auto_detect", [](Window& w) { w.click(2, "自动识别"); }},
            {"◀", "_id_move_corner", [](Window& w) { w.click(2, "◀"); }},
            {"▲", "_id_move_corner", [](Window& w) { w.click(2, "▲"); }},
            {"▼", "_id_move_corner", [](Window& w) { w.click(2, "▼"); }},
            {"▶", "_id_move_corner", [](Window& w) { w.click(2, "▶"); }},
            {"canvas press", "_crop_on_press",
             [](Window& w) {
                 QTest::mousePress(w.id_canvas(), Qt::LeftButton, {}, {10, 10});
             }},
            {"canvas drag", "_crop_on_move",
             [](Window& w) {
                 Canvas* cv = w.id_canvas();
                 // For a move, Qt expects no button as the cause and the held ones in the button
                 // state, hence NoButton followed by LeftButton. No press comes before it in this
                 // window, so the press handler stays out of the trace.
                 QMouseEvent e(QEvent::MouseMove, QPointF(12, 12), cv->mapToGlobal(QPointF(12, 12)),
                               Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(cv, &e);
             }},
            {"canvas release", "_crop_on_release",
             [](Window& w) {
                 // Sent without a press before it, so the release handler is the single entry
                 // expected.
                 QTest::mouseRelease(w.id_canvas(), Qt::LeftButton, {}, {10, 10});
             }},
            {"arrow key", "_on_id_arrow",
             [](Window& w) {
                 // The identity tab must be current before the key is sent. The key goes to the
                 // main window, not to the canvas.
                 w.tab(2);
                 QTest::keyClick(&w.root, Qt::Key_Up);
             }},
            {"identity 预  览", "_id_prev", [](Window& w) { w.click(2, "预  览"); }},
            {"identity 打  印", "_id_print", [](Window& w) { w.click(2, "打  印"); }},
            {"identity 另存PDF", "_do_save_pdf", [](Window& w) { w.click(2, "另存PDF"); }},
            {"identity ▲ 上一页", "_id_prev_page", [](Window& w) { w.click(2, "▲ 上一页"); }},
            {"identity ▼ 下一页", "_id_next_page", [](Window& w) { w.click(2, "▼ 下一页"); }},
            {"menu 使用说明", "_show_help", [](Window& w) { w.menu("使用说明"); }},
            {"menu 关    于", "_show_about", [](Window& w) { w.menu("关    于"); }},
            {"menu 退出", "_quit", [](Window& w) { w.menu("退出"); }},
        };
        rows.insert(rows.end(), others.begin(), others.end());

        for (const Row& row : rows) {
            // A new window for each row keeps the effects of one press, such as an added photo or
            // an open dialog, away from the next. Handlers mostly meet empty lists here; what they
            // do is not checked, just that they were called.
            Window w(photo_);
            // Catches signals fired while the controls are being set up, which would otherwise be
            // counted as part of the press.
            QVERIFY2(w.trace.empty(), "building the window calls no handler");
            row.press(w);
            // The whole trace must equal this one name, so a handler called twice fails just as a
            // second handler or none does.
            const std::vector<std::string> want = {row.handler};
            // The message names the first call only. A trace of "_id_rotate" and "_id_prev" for
            // "↷" would read "↷ called _id_rotate and more".
            QVERIFY2(
                w.trace == want,
                qPrintable(QString::fromUtf8(row.control) + " called " +
                           QString::fromStdString(w.trace.empty() ? "nothing" : w.trace.front()) +
                           (w.trace.size() > 1 ? " and more" : "")));
        }
    }
};

QTEST_MAIN(HandlerTableTest)
#include "test_handler_table.moc"

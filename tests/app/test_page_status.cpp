// The two lines under every tab's pages, driven through the controls: the note on what the
// chosen mode leaves out of the list (with the rows it uses in bold), and the hint that the
// pages on show no longer match the tab's settings.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/app.h"
#include "printing/fake_spooler.h"
#include "synthetic/card_photos.h"
#include "ui/left_out.h"
#include "window_fixture.h"

using namespace plenvor;

namespace {

const QString kStale = QStringLiteral("设置已更改，请重新预览");

QString write_image(const QString& dir, const QString& name, QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    const QString path = dir + '/' + name;
    if (!img.save(path, "PNG")) qFatal("cannot write fixture");
    return path;
}

// Which rows are bold, as "BB--": B bold, - plain; and which say they are not printed.
QString bold_rows(const QListWidget* lb) {
    QString out;
    for (int i = 0; i < lb->count(); ++i) out += lb->item(i)->font().bold() ? 'B' : '-';
    return out;
}
QString not_printed_rows(const QListWidget* lb) {
    QString out;
    for (int i = 0; i < lb->count(); ++i)
        out += lb->item(i)->data(Qt::AccessibleDescriptionRole).toString() == kNotPrintedText ? 'x'
                                                                                              : '-';
    return out;
}

}  // namespace

class PageStatusTest : public test::WindowFixture {
    Q_OBJECT

    int files_made_ = 0;

    template <class W>
    W* control(int tab_index, const QString& text) {
        for (W* w : tab(tab_index)->findChildren<W*>())
            if (w->text() == text) return w;
        qFatal("no control %s", qPrintable(text));
    }
    void click(int tab_index, const QString& text) {
        QTest::mouseClick(control<QPushButton>(tab_index, text), Qt::LeftButton);
    }
    QListWidget* list(int tab_index) { return tab_index == 0 ? app_->_inv_lb : app_->_tr_lb; }
    QLabel* note(int tab_index) {
        return tab(tab_index)->findChild<QLabel*>(QStringLiteral("pages_note"));
    }
    QLabel* hint(int tab_index) {
        return tab(tab_index)->findChild<QLabel*>(QStringLiteral("pages_out_of_date"));
    }
    void add_files(int tab_index, int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << write_image(dir_.path(), QStringLiteral("文件%1.png").arg(files_made_++),
                                 {300, 200}, QColor::fromHsv(i * 30, 200, 200));
        log_.open_answers.push_back(paths);
        click(tab_index, QStringLiteral("添 加"));
    }
    void select_row(int tab_index, int row) {
        QListWidget* lb = list(tab_index);
        const QRect r = lb->visualItemRect(lb->item(row));
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The ID tab's slot row button "添加" or "移除".
    void click_row(const QString& key, const QString& text) {
        for (QPushButton* b : tab(2)->findChildren<QPushButton*>())
            if (b->text() == text && b->accessibleDescription() == key)
                return QTest::mouseClick(b, Qt::LeftButton);
        QFAIL("no row button");
    }
    void import(const QString& key, const QString& path) {
        log_.open_answers.push_back({path});
        click_row(key, QStringLiteral("添加"));
    }

    void change_list_tab(int t, const QString& change) {
        if (change == "mode") {
            control<QRadioButton>(t, t == 0 ? QStringLiteral("多张发票自动排版打印（上下排版）")
                                            : QStringLiteral("单张车票打印（A4单上排版）"))
                ->click();
        } else if (change == "add") {
            add_files(t, 1);
        } else if (change == "remove") {
            select_row(t, 2);  // a row the mode leaves out still changes the list
            click(t, QStringLiteral("移 除"));
        } else if (change == "turn") {
            select_row(t, 0);
            click(t, QStringLiteral("↻ 右 转"));
        } else if (change == "cut lines") {
            control<QCheckBox>(t, QStringLiteral("裁切线"))->click();
        }
    }

    // The slot rows' file labels, as "BB-x": B bold (used), x described as not printed.
    QString slot_marks() {
        QString out;
        for (const QString& key : {QStringLiteral("证件1"), QStringLiteral("证件2"),
                                   QStringLiteral("证件3"), QStringLiteral("证件4")}) {
            QLabel* label = app_->_id_lbls.at(key);
            label->ensurePolished();
            out += label->accessibleDescription() == kNotPrintedText ? 'x'
                   : label->font().bold()                            ? 'B'
                                                                     : '-';
        }
        return out;
    }

  private slots:
    void init() {
        files_made_ = 0;
        spooler_ = {};
        spooler_.names = {"Office"};
        spooler_.default_name = "Office";
        open_window();
        root_->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void cleanup() { close_window(); }

    void note_on_what_the_mode_leaves_out_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("bold");
        const auto row = [](const char* name, int tab, const char* mode, int files,
                            const char* note, const char* bold) {
            QTest::newRow(name) << tab << QString::fromUtf8(mode) << files
                                << QString::fromUtf8(note) << QString::fromLatin1(bold);
        };
        row("invoice single 5", 0, "单张发票打印（A4单上排版）", 5,
            "单张模式只使用列表中的第 1 张，其余 4 张未打印", "B----");
        row("invoice repeat 3", 0, "单张发票重复打印两张（上下排版）", 3,
            "重复模式只使用列表中的第 1 张，其余 2 张未打印", "B--");
        row("invoice two 3", 0, "两张不同发票合并打印（上下排版）", 3,
            "两张合并模式只使用列表中的第 1、2 张，其余 1 张未打印", "BB-");
        row("invoice two 2: all used", 0, "两张不同发票合并打印（上下排版）", 2, "", "--");
        row("invoice single 1: all used", 0, "单张发票打印（A4单上排版）", 1, "", "-");
        row("invoice multi 5", 0, "多张发票自动排版打印（上下排版）", 5, "", "-----");
        row("ticket single 2", 1, "单张车票打印（A4单上排版）", 2,
            "单张模式只使用列表中的第 1 张，其余 1 张未打印", "B-");
        row("ticket two 4", 1, "2张车票打印（A4上下排版）", 4,
            "上下两张模式只使用列表中的第 1、2 张，其余 2 张未打印", "BB--");
        row("ticket two22 5", 1, "2张车票打印（2×2同方向排版,旋转后效果更佳）", 5,
            "2×2 两张模式只使用列表中的第 1、2 张，其余 3 张未打印", "BB---");
        row("ticket four 5", 1, "4张车票打印（2×2同方向排版,旋转后效果更佳）", 5, "", "-----");
    }
    void note_on_what_the_mode_leaves_out() {
        QFETCH(int, tab);
        QFETCH(QString, mode);
        QFETCH(int, files);
        QFETCH(QString, expected);
        QFETCH(QString, bold);
        app_->nb->setCurrentIndex(tab);
        add_files(tab, files);
        control<QRadioButton>(tab, mode)->click();
        QCOMPARE(note(tab)->text(), expected);
        QCOMPARE(bold_rows(list(tab)), bold);
        // The rows left out say so to a screen reader; every row's name is still its file.
        QString left_out = bold;
        if (bold.contains('B')) left_out.replace('-', 'x').replace('B', '-');
        QCOMPARE(not_printed_rows(list(tab)), left_out);
        for (int i = 0; i < list(tab)->count(); ++i)
            QVERIFY(list(tab)->item(i)->text().startsWith(QStringLiteral("文件")));
        QCOMPARE(QAccessible::queryAccessibleInterface(note(tab))->text(QAccessible::Name),
                 expected);
    }

    // The note and the marks follow every change of the list and the mode.
    void note_follows_the_list_and_the_mode() {
        add_files(0, 5);
        QCOMPARE(note(0)->text(),
                 QStringLiteral("两张合并模式只使用列表中的第 1、2 张，其余 3 张未打印"));
        control<QRadioButton>(0, QStringLiteral("单张发票打印（A4单上排版）"))->click();
        QCOMPARE(note(0)->text(), QStringLiteral("单张模式只使用列表中的第 1 张，其余 4 张未打印"));
        select_row(0, 0);
        click(0, QStringLiteral("移 除"));  // the first row goes: the next one is now used
        QCOMPARE(note(0)->text(), QStringLiteral("单张模式只使用列表中的第 1 张，其余 3 张未打印"));
        QCOMPARE(bold_rows(list(0)), QStringLiteral("B---"));
        QCOMPARE(list(0)->item(0)->text(), QStringLiteral("文件1.png"));
        add_files(0, 1);  // one file more, left out as well
        QCOMPARE(note(0)->text(), QStringLiteral("单张模式只使用列表中的第 1 张，其余 4 张未打印"));
        control<QRadioButton>(0, QStringLiteral("多张发票自动排版打印（上下排版）"))->click();
        QCOMPARE(note(0)->text(), QString());
        QCOMPARE(bold_rows(list(0)), QStringLiteral("-----"));
        control<QRadioButton>(0, QStringLiteral("单张发票打印（A4单上排版）"))->click();
        log_.ask_answers.push_back(true);  // a clear of several files asks first
        click(0, QStringLiteral("清 空"));
        QCOMPARE(note(0)->text(), QString());
        // The ticket tab's note is its own.
        QCOMPARE(note(1)->text(), QString());
    }

    // The identity tab counts the filled slots: the one-page modes take the first two.
    void identity_tab_note() {
        app_->nb->setCurrentIndex(2);
        const QString card =
            write_image(dir_.path(), QStringLiteral("卡.png"), {400, 300}, Qt::darkGreen);
        for (const char* key : {"证件1", "证件2", "证件4"}) import(QString::fromUtf8(key), card);
        QCOMPARE(note(2)->text(), QString());  // "multi" takes them all
        control<QRadioButton>(2, QStringLiteral("单页双列排版（单上左右居中排版）"))->click();
        QCOMPARE(note(2)->text(),
                 QStringLiteral("双列模式只使用已添加证件中的第 1、2 张，其余 1 张未打印"));
        QCOMPARE(slot_marks(), QStringLiteral("BB-x"));
        click_row(QStringLiteral("证件1"), QStringLiteral("移除"));
        QCOMPARE(note(2)->text(), QString());
        QCOMPARE(slot_marks(), QStringLiteral("----"));
        import(QStringLiteral("证件3"), card);  // slots 2, 3 and 4: the 4th is left out
        QCOMPARE(note(2)->text(),
                 QStringLiteral("双列模式只使用已添加证件中的第 1、2 张，其余 1 张未打印"));
        QCOMPARE(slot_marks(), QStringLiteral("-BBx"));
        control<QRadioButton>(2, QStringLiteral("单页上下排版（单页上下居中排版）"))->click();
        QCOMPARE(note(2)->text(),
                 QStringLiteral("上下模式只使用已添加证件中的第 1、2 张，其余 1 张未打印"));
    }

    // What may change the invoice or ticket pages, each after a current preview of three files
    // in "two": the hint shows until the next preview.
    void list_tabs_hint_that_the_pages_are_out_of_date_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("change");
        for (const char* change : {"mode", "add", "remove", "turn", "cut lines"}) {
            QTest::newRow(qPrintable(QStringLiteral("invoice ") + change)) << 0 << change;
            QTest::newRow(qPrintable(QStringLiteral("ticket ") + change)) << 1 << change;
        }
    }
    void list_tabs_hint_that_the_pages_are_out_of_date() {
        QFETCH(int, tab);
        QFETCH(QString, change);
        app_->nb->setCurrentIndex(tab);
        add_files(tab, 3);
        QCOMPARE(hint(tab)->text(), QString());  // nothing on show yet
        click(tab, QStringLiteral("预  览"));
        QCOMPARE(hint(tab)->text(), QString());
        select_row(tab, 1);  // looking at a file changes no page
        QCOMPARE(hint(tab)->text(), QString());
        change_list_tab(tab, change);
        QCOMPARE(hint(tab)->text(), kStale);
        QCOMPARE(hint(1 - tab)->text(), QString());
        QCOMPARE(QAccessible::queryAccessibleInterface(hint(tab))->text(QAccessible::Name), kStale);
        click(tab, QStringLiteral("▼ 下一页"));  // stepping through the old pages keeps it
        QCOMPARE(hint(tab)->text(), kStale);
        click(tab, QStringLiteral("预  览"));
        QCOMPARE(hint(tab)->text(), QString());
    }

    // The hint says what is true of the pages: a mode chosen and chosen back, or a preview that
    // failed, and printing composes from the settings, not from the pages shown.
    void hint_tells_the_truth() {
        add_files(0, 3);
        click(0, QStringLiteral("预  览"));
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(1));
        control<QRadioButton>(0, QStringLiteral("多张发票自动排版打印（上下排版）"))->click();
        QCOMPARE(hint(0)->text(), kStale);
        control<QRadioButton>(0, QStringLiteral("两张不同发票合并打印（上下排版）"))->click();
        QCOMPARE(hint(0)->text(), QString());  // the pages on show are those of "two" again

        control<QRadioButton>(0, QStringLiteral("多张发票自动排版打印（上下排版）"))->click();
        QTRY_VERIFY(app_->_printers.has_value());
        click(0, QStringLiteral("打  印"));
        QCOMPARE(spooler_.documents.size(), size_t(2));  // "multi": two pages
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(1));
        QCOMPARE(hint(0)->text(), kStale);

        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("清 空"));
        click(0, QStringLiteral("预  览"));  // nothing to compose: the old pages stay on show
        QCOMPARE(log_.boxes.back().title, QStringLiteral("提示"));
        QCOMPARE(app_->_inv_pages_cache.size(), size_t(1));
        QCOMPARE(hint(0)->text(), kStale);
    }

    // The identity tab: the slots, the type, the mode and the watermark change the pages; a
    // corner moved before the crop does not.
    void identity_tab_hint() {
        app_->nb->setCurrentIndex(2);
        const QString card =
            write_image(dir_.path(), QStringLiteral("卡.png"), {400, 300}, Qt::darkGreen);
        import(QStringLiteral("证件1"), card);
        QCOMPARE(hint(2)->text(), QString());
        click(2, QStringLiteral("预  览"));
        QCOMPARE(hint(2)->text(), QString());

        click(2, QStringLiteral("▶"));  // a corner step: the pages take the whole image still
        QCOMPARE(hint(2)->text(), QString());
        QVERIFY(log_.choices.empty());

        struct Change {
            const char* name;
            std::function<void()> act;
        };
        const Change changes[] = {
            {"crop from the corner stepped", [&] { click(2, QStringLiteral("✄ 裁剪确认")); }},
            {"watermark on", [&] { control<QCheckBox>(2, QStringLiteral("启用水印"))->click(); }},
            {"watermark text",
             [&] {
                 for (QLineEdit* e : tab(2)->findChildren<QLineEdit*>())
                     if (e->accessibleName() == QStringLiteral("文字水印"))
                         e->setText(QStringLiteral("仅供核对使用"));
             }},
            {"mode",
             [&] {
                 control<QRadioButton>(2, QStringLiteral("单页双列排版（单上左右居中排版）"))
                     ->click();
             }},
            {"type",
             [&] {
                 for (QComboBox* c : tab(2)->findChildren<QComboBox*>())
                     c->setCurrentText(QStringLiteral("户口簿"));
             }},
            {"quarter turn", [&] { click(2, QStringLiteral("↺ 旋转")); }},
            {"degree", [&] { click(2, QStringLiteral("↷")); }},
            {"second slot", [&] { import(QStringLiteral("证件2"), card); }},
            {"slot removed", [&] { click_row(QStringLiteral("证件2"), QStringLiteral("移除")); }},
        };
        for (const Change& c : changes) {
            c.act();
            QVERIFY2(hint(2)->text() == kStale, c.name);
            click(2, QStringLiteral("预  览"));
            QVERIFY2(hint(2)->text().isEmpty(), c.name);
        }
        QCOMPARE(hint(0)->text(), QString());

        // A card found in its photo is cut from the corners detection put down: moving one
        // changes the pages, which then take the whole photo or ask.
        synthetic::PhotoRequest request;
        request.seed = 7;
        request.size = QSize(1600, 1200);
        const QString photo = dir_.filePath(QStringLiteral("card.png"));
        QVERIFY(synthetic::make_card_photo(request).image.save(photo));
        import(QStringLiteral("证件3"), photo);
        QVERIFY(app_->id_editor.auto_cropped(QStringLiteral("证件3")));
        click(2, QStringLiteral("预  览"));
        QCOMPARE(hint(2)->text(), QString());
        QVERIFY(log_.choices.empty());
        click(2, QStringLiteral("▶"));
        QCOMPARE(hint(2)->text(), kStale);
        log_.choose_answers.push_back(1);  // "按原图继续"
        click(2, QStringLiteral("预  览"));
        QCOMPARE(log_.choices.size(), size_t(1));
        QCOMPARE(hint(2)->text(), QString());
    }
};

QTEST_MAIN(PageStatusTest)
#include "test_page_status.moc"

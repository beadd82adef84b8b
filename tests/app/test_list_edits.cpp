// The invoice and ticket lists as people edit them: several rows chosen with the mouse and the
// keyboard, removed, turned, moved by keys and by dragging, cleared, and the last of these
// undone; the duplicate marks and the pages follow every change.
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "app/list_ops.h"
#include "printing/fake_spooler.h"
#include "synthetic/sample_invoices.h"
#include "window_fixture.h"

using namespace plenvor;
using namespace plenvor::synthetic;

namespace {

QStringList rows(const QListWidget* lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i) out << lb->item(i)->text();
    return out;
}

QStringList names(const SourceList& items) {
    QStringList out;
    for (const SourceItem& it : items) out << it.path.section('/', -1);
    return out;
}

// The rows that look chosen: the chosen ones, and the current row, which styles draw alike.
std::vector<int> rows_that_look_chosen(const QListWidget* lb) {
    std::vector<int> out = selected_rows(lb);
    const int current = lb->currentRow();
    if (current >= 0 && std::find(out.begin(), out.end(), current) == out.end())
        out.push_back(current);
    std::sort(out.begin(), out.end());
    return out;
}

// Which fixture lies in the upper half of a page: its colour sits at the half's centre.
QRgb upper_half_colour(const QImage& page) { return page.pixel(page.width() / 2, 877); }

}  // namespace

class ListEditsTest : public test::WindowFixture {
    Q_OBJECT

    QListWidget* lb() { return app_->_inv_lb; }
    void click(const QString& text) { WindowFixture::click(0, text); }
    void click_row(int row, Qt::KeyboardModifiers mods = {}) {
        const QPoint at = lb()->visualItemRect(lb()->item(row)).center();
        QTest::mouseClick(lb()->viewport(), Qt::LeftButton, mods, at);
    }
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(lb(), Qt::Key(k), mods); }
    // Files 0.png, 1.png, … of one colour each; `colours` gets them in order.
    void add_fixtures(int n, std::vector<QRgb>* colours = nullptr) {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage img(300, 200, QImage::Format_RGB888);
            const QColor c = QColor::fromHsv(i * 40, 200, 200);
            img.fill(c);
            if (colours) colours->push_back(c.rgb());
            paths << dir_.filePath(QStringLiteral("%1.png").arg(i));
            if (!img.save(paths.back(), "PNG")) qFatal("cannot write fixture");
        }
        add(paths);
    }
    void add(const QStringList& paths) {
        log_.open_answers.push_back(paths);
        click(QStringLiteral("添 加"));
    }
    QString totals() {
        return app_->nb->widget(0)->findChild<QLabel*>(QStringLiteral("totals"))->text();
    }
    // The rows drawn as placed on the pages (bold, where the mode leaves others out).
    std::vector<int> used_rows() {
        std::vector<int> out;
        for (int i = 0; i < lb()->count(); ++i)
            if (lb()->item(i)->font().bold()) out.push_back(i);
        return out;
    }
    std::vector<int> marked_rows() {
        std::vector<int> out;
        for (int i = 0; i < lb()->count(); ++i)
            if (!lb()->item(i)->icon().isNull()) out.push_back(i);
        return out;
    }

  private slots:
    void init() {
        open_window();
        root_->show();
        QVERIFY(QTest::qWaitForWindowActive(root_.get()));
        lb()->setFocus();
    }
    void cleanup() { close_window(); }

    void after_a_removal_nothing_looks_chosen() {
        add_fixtures(3);
        click_row(1);
        click(QStringLiteral("移 除"));
        QCOMPARE(rows(lb()), QStringList({"0.png", "2.png"}));
        // The row that took the removed one's place must not look chosen while "移 除" would
        // not remove it.
        QCOMPARE(rows_that_look_chosen(lb()), std::vector<int>{});
        click_row(1);
        key(Qt::Key_Delete);
        QCOMPARE(rows(lb()), QStringList({"0.png"}));
        QCOMPARE(rows_that_look_chosen(lb()), std::vector<int>{});
    }

    void several_rows_are_removed_and_come_back_as_they_were() {
        add_fixtures(5);
        click_row(1);
        click_row(3, Qt::ShiftModifier);    // 1 to 3
        click_row(2, Qt::ControlModifier);  // and 2 out again
        QCOMPARE(selected_rows(lb()), std::vector<int>({1, 3}));
        click(QStringLiteral("↻ 右 转"));  // turns both, and only them
        QCOMPARE(app_->invoices[1].image.size(), QSize(200, 300));
        QCOMPARE(app_->invoices[2].image.size(), QSize(300, 200));
        QCOMPARE(app_->invoices[3].image.size(), QSize(200, 300));
        const QImage turned = app_->invoices[3].image;

        lb()->setFocus();
        key(Qt::Key_Delete);
        QCOMPARE(rows(lb()), QStringList({"0.png", "2.png", "4.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        QCOMPARE(rows_that_look_chosen(lb()), std::vector<int>{});

        // Back without opening the files again: the same turned pixels, at their rows, chosen.
        QVERIFY(QFile::remove(dir_.filePath(QStringLiteral("3.png"))));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"0.png", "1.png", "2.png", "3.png", "4.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        QCOMPARE(app_->invoices[3].image.cacheKey(), turned.cacheKey());
        QCOMPARE(selected_rows(lb()), std::vector<int>({1, 3}));
        // One level: a second undo changes nothing.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lb()->count(), 5);

        key(Qt::Key_A, Qt::ControlModifier);
        click(QStringLiteral("移 除"));
        QVERIFY(app_->invoices.empty());
        QCOMPARE(lb()->count(), 0);
        QVERIFY(log_.questions.empty());  // removing never asks
        QVERIFY(log_.boxes.empty());
    }

    void clearing_more_than_one_file_asks_and_can_be_undone() {
        add_fixtures(1);
        click(QStringLiteral("清 空"));
        QVERIFY(log_.questions.empty());
        QVERIFY(app_->invoices.empty());

        add_fixtures(3);
        log_.ask_answers.push_back(false);
        click(QStringLiteral("清 空"));
        QCOMPARE(log_.questions.size(), size_t(1));
        QCOMPARE(log_.questions[0].text,
                 QStringLiteral("确定清空列表中的 3 个文件？可按 Ctrl+Z 撤销。"));
        QCOMPARE(lb()->count(), 3);

        log_.ask_answers.push_back(true);
        click(QStringLiteral("清 空"));
        QCOMPARE(lb()->count(), 0);
        // Undo works from anywhere on the tab, here from the button just pressed.
        QPushButton* clear = nullptr;
        for (auto* b : app_->nb->widget(0)->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("清 空")) clear = b;
        clear->setFocus();
        QTest::keyClick(clear, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"0.png", "1.png", "2.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        for (const SourceItem& it : app_->invoices) QVERIFY(!it.image.isNull());

        // Adding files lets go of the cleared ones: their memory is not held under a new batch.
        QImage cleared = app_->invoices[0].image;
        log_.ask_answers.push_back(true);
        click(QStringLiteral("清 空"));
        QVERIFY(!cleared.isDetached());  // kept for Ctrl+Z
        add({dir_.filePath(QStringLiteral("1.png"))});
        QVERIFY(cleared.isDetached());
        lb()->setFocus();
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"1.png"}));
    }

    void orders_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<int>>("chosen");
        QTest::addColumn<std::vector<int>>("up");
        QTest::addColumn<std::vector<int>>("down");
        using V = std::vector<int>;
        QTest::newRow("one in the middle") << 4 << V{2} << V{0, 2, 1, 3} << V{0, 1, 3, 2};
        QTest::newRow("a block") << 4 << V{1, 2} << V{1, 2, 0, 3} << V{0, 3, 1, 2};
        QTest::newRow("apart") << 5 << V{1, 3} << V{1, 0, 3, 2, 4} << V{0, 2, 1, 4, 3};
        QTest::newRow("the first goes no higher") << 4 << V{0, 2} << V{0, 2, 1, 3} << V{1, 0, 3, 2};
        QTest::newRow("top block and one") << 4 << V{0, 1, 3} << V{0, 1, 3, 2} << V{2, 0, 1, 3};
        QTest::newRow("all") << 3 << V{0, 1, 2} << V{0, 1, 2} << V{0, 1, 2};
    }
    void orders() {
        QFETCH(int, count);
        QFETCH(std::vector<int>, chosen);
        QFETCH(std::vector<int>, up);
        QFETCH(std::vector<int>, down);
        QCOMPARE(order_moving_up(count, chosen), up);
        QCOMPARE(order_moving_down(count, chosen), down);
    }

    void dropping_orders_data() {
        QTest::addColumn<std::vector<int>>("chosen");
        QTest::addColumn<int>("before");
        QTest::addColumn<std::vector<int>>("order");
        using V = std::vector<int>;
        QTest::newRow("to the top") << V{2, 3} << 0 << V{2, 3, 0, 1, 4};
        QTest::newRow("to the end") << V{0, 2} << 5 << V{1, 3, 4, 0, 2};
        QTest::newRow("onto itself") << V{2} << 2 << V{0, 1, 2, 3, 4};
        QTest::newRow("just below itself") << V{2} << 3 << V{0, 1, 2, 3, 4};
        QTest::newRow("between chosen ones") << V{1, 3} << 3 << V{0, 2, 1, 3, 4};
    }
    void dropping_orders() {
        QFETCH(std::vector<int>, chosen);
        QFETCH(int, before);
        QFETCH(std::vector<int>, order);
        QCOMPARE(order_dropping(5, chosen, before), order);
    }

    void ctrl_arrows_move_rows_and_the_pages_follow() {
        choose_mode(QStringLiteral("两张不同发票合并打印（上下排版）"));
        std::vector<QRgb> colour;
        add_fixtures(4, &colour);
        click_row(2);
        click_row(3, Qt::ControlModifier);
        key(Qt::Key_Up, Qt::ControlModifier);
        key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"2.png", "3.png", "0.png", "1.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        QCOMPARE(selected_rows(lb()), std::vector<int>({0, 1}));  // still chosen
        QCOMPARE(upper_half_colour(app_->_inv_gen_pages().front()), colour[2]);
        QCOMPARE(used_rows(), std::vector<int>({0, 1}));  // the mode's two, shown on the rows
        key(Qt::Key_Up, Qt::ControlModifier);  // at the top already: nothing to undo later
        key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"0.png", "2.png", "3.png", "1.png"}));
        // Undo takes back the last move only.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"2.png", "3.png", "0.png", "1.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        QCOMPARE(upper_half_colour(app_->_inv_gen_pages().front()), colour[2]);
        QCOMPARE(used_rows(), std::vector<int>({0, 1}));
    }

    // The offscreen platform ends every drag at once, so the drag's events are sent to the view
    // as the platform would send them: what the view puts on the drag (its chosen rows), over
    // the lower half of the last row.
    void rows_are_dragged_into_place() {
        add_fixtures(4);
        click_row(0);
        click_row(1, Qt::ControlModifier);
        std::unique_ptr<QMimeData> mime(
            lb()->model()->mimeData(lb()->selectionModel()->selectedIndexes()));
        const QRect last = lb()->visualItemRect(lb()->item(3));
        const QPoint to(last.center().x(), last.bottom() - 1);
        QWidget* viewport = lb()->viewport();
        QDragEnterEvent enter(to, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(to, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QCOMPARE(move.dropAction(), Qt::MoveAction);
        QDropEvent drop(to, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QCOMPARE(rows(lb()), QStringList({"2.png", "3.png", "0.png", "1.png"}));
        QCOMPARE(names(app_->invoices), rows(lb()));
        QCOMPARE(selected_rows(lb()), std::vector<int>({2, 3}));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows(lb()), QStringList({"0.png", "1.png", "2.png", "3.png"}));
    }

    void a_drop_from_elsewhere_moves_nothing() {
        add_fixtures(3);
        // Rows as another list would carry them, and the generic item data of any view.
        QListWidget other;
        other.addItem(QStringLiteral("x"));
        std::unique_ptr<QMimeData> foreign(other.model()->mimeData({other.model()->index(0, 0)}));
        std::unique_ptr<QMimeData> own(lb()->model()->mimeData({lb()->model()->index(2, 0)}));
        QMimeData forged_data;
        QMimeData* const forged = &forged_data;
        for (const QString& f : own->formats()) forged->setData(f, own->data(f).replace("/", "x"));
        for (const QMimeData* mime : {foreign.get(), forged}) {
            QDropEvent drop({5, 2}, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(lb()->viewport(), &drop);
            QCOMPARE(rows(lb()), QStringList({"0.png", "1.png", "2.png"}));
        }
    }

    void duplicate_marks_follow_every_edit() {
        const SampleInvoice a = sample_invoice(InvoiceKind::Digital, 41);
        const SampleInvoice b = sample_invoice(InvoiceKind::OldVat, 42);
        add({write(QStringLiteral("a.pdf"), invoice_pdf(a)),
             write(QStringLiteral("b.ofd"), invoice_ofd(b)),
             write(QStringLiteral("a.ofd"), invoice_ofd(a))});
        log_.ask_answers.push_back(false);  // keep the copies
        QImage photo_page = invoice_photo(a, 3);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        photo_page.save(&buf, "JPEG", 60);
        add({write(QStringLiteral("a.jpg"), jpeg)});
        QCOMPARE(marked_rows(), std::vector<int>({2, 3}));
        const QString both = invoice::fen_text(a.total_fen + b.total_fen);

        // The copy moved to the top becomes the one counted; the PDF is now the copy.
        click_row(2);
        key(Qt::Key_Up, Qt::ControlModifier);
        key(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(rows(lb()).first(), QStringLiteral("a.ofd [OFD]"));
        QCOMPARE(marked_rows(), std::vector<int>({1, 3}));
        QVERIFY(lb()->item(1)->toolTip().contains(QStringLiteral("与 a.ofd 是同一张发票")));

        // Both copies chosen and removed: nothing is marked, the totals count each invoice once.
        click_row(1);
        click_row(3, Qt::ControlModifier);
        key(Qt::Key_Delete);
        QCOMPARE(rows(lb()), QStringList({"a.ofd [OFD]", "b.ofd [OFD]"}));
        QCOMPARE(marked_rows(), std::vector<int>{});
        QCOMPARE(totals(), QStringLiteral("共 2 张 · 价税合计 ¥%1").arg(both));
        QVERIFY(lb()->item(1)->toolTip().contains(b.number));

        // Back again with their fields: the marks and the tooltips are the rows' own.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(marked_rows(), std::vector<int>({1, 3}));
        QCOMPARE(totals(), QStringLiteral("共 4 张 · 价税合计 ¥%1 · 重复 2 张").arg(both));
        QCOMPARE(rows(lb()).last(), QStringLiteral("a.jpg"));
        QVERIFY(lb()->item(3)->toolTip().contains(QStringLiteral("与 a.ofd 是同一张发票")));
        QVERIFY(lb()->item(2)->toolTip().contains(b.number));
    }

  private:
    void choose_mode(const QString& caption) {
        for (auto* r : app_->nb->widget(0)->findChildren<QRadioButton*>())
            if (r->text() == caption) return r->click();
        QFAIL(qPrintable("no radio " + caption));
    }
};

QTEST_MAIN(ListEditsTest)
#include "test_list_edits.moc"

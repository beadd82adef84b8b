// "导入全部页面" in the invoice and ticket tabs, driven through the window's controls with
// scripted dialogs: a page per row, per-page turning, removing and re-adding, the label of a
// file whose later pages are left out, a broken page, a very long file, and the invoices read
// page by page.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "invoice/ledger.h"
#include "multipage_files.h"
#include "printing/fake_spooler.h"
#include "synthetic/sample_invoices.h"
#include "window_fixture.h"

using namespace plenvor;
using test::SheetPage;

class AllPagesTest : public test::WindowFixture {
    Q_OBJECT

    QString document(const QString& name, const std::vector<SheetPage>& pages) {
        return write(name, name.endsWith(QStringLiteral(".ofd")) ? test::multipage_ofd(pages)
                                                                 : test::multipage_pdf(pages));
    }
    QCheckBox* all_pages(int t) {
        for (auto* b : tab(t)->findChildren<QCheckBox*>())
            if (b->accessibleName() == QStringLiteral("导入全部页面")) return b;
        return nullptr;
    }
    void add(int t, const QStringList& paths) {
        log_.open_answers.push_back(paths);
        click(t, QStringLiteral("添 加"));
    }
    QListWidget* list(int t) { return t == 0 ? app_->_inv_lb : app_->_tr_lb; }
    SourceList& items(int t) { return t == 0 ? app_->invoices : app_->trains; }
    QStringList rows(int t) {
        QStringList out;
        for (int i = 0; i < list(t)->count(); ++i) out << list(t)->item(i)->text();
        return out;
    }
    static QColor centre(const QImage& image) {
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    QString totals() { return tab(0)->findChild<QLabel*>(QStringLiteral("totals"))->text(); }

  private slots:
    void init() { open_window(); }
    void cleanup() { close_window(); }

    void each_page_is_an_item_of_its_own_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tag");
        QTest::newRow("invoice PDF") << 0 << QStringLiteral("三页.pdf") << QStringLiteral("PDF");
        QTest::newRow("ticket OFD") << 1 << QStringLiteral("三页.ofd") << QStringLiteral("OFD");
    }
    void each_page_is_an_item_of_its_own() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, tag);
        const QString path =
            document(name, {{210, 297, Qt::red}, {218, 184, Qt::green}, {210, 148, Qt::blue}});
        QCheckBox* box = all_pages(tab);
        QVERIFY(box);
        QVERIFY(!box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("导入全部页面"));

        // Off: the first page stands for the file, and the row says what is left out.
        add(tab, {path});
        QCOMPARE(rows(tab), QStringList{name + QStringLiteral(" [%1 共3页]").arg(tag)});
        click(tab, QStringLiteral("清 空"));

        box->click();
        add(tab, {path});
        const QString base = name + QStringLiteral(" [%1] ").arg(tag);
        QCOMPARE(rows(tab),
                 (QStringList{base + QStringLiteral("第1/3页"), base + QStringLiteral("第2/3页"),
                              base + QStringLiteral("第3/3页")}));
        QCOMPARE(items(tab).size(), size_t(3));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items(tab)[size_t(i)].page, i);
            QCOMPARE(centre(items(tab)[size_t(i)].image), colours[i]);
        }

        // Turning and removing work on the page selected alone.
        const QSize second = items(tab)[1].image.size(), third = items(tab)[2].image.size();
        list(tab)->setCurrentRow(1);
        click(tab, QStringLiteral("↻ 右 转"));
        QCOMPARE(items(tab)[1].image.size(), second.transposed());
        QCOMPARE(items(tab)[2].image.size(), third);
        list(tab)->setCurrentRow(0);
        click(tab, QStringLiteral("移 除"));
        QCOMPARE(rows(tab).first(), base + QStringLiteral("第2/3页"));

        // The same file again brings back the page that was removed, and only that one.
        add(tab, {path});
        QCOMPARE(rows(tab),
                 (QStringList{base + QStringLiteral("第2/3页"), base + QStringLiteral("第3/3页"),
                              base + QStringLiteral("第1/3页")}));
        QCOMPARE(centre(items(tab)[2].image), QColor(Qt::red));

        // The modes lay the pages out as any other items: three make two invoice sheets of two,
        // or one ticket sheet of four cells.
        const QString mode = tab == 0
                                 ? QStringLiteral("多张发票自动排版打印（上下排版）")
                                 : QStringLiteral("4张车票打印（2×2同方向排版,旋转后效果更佳）");
        for (auto* r : this->tab(tab)->findChildren<QRadioButton*>())
            if (r->text() == mode) r->click();
        click(tab, QStringLiteral("预  览"));
        const PreviewPages& pages = tab == 0 ? app_->_inv_pages_cache : app_->_tr_pages_cache;
        QCOMPARE(pages.size(), size_t(tab == 0 ? 2 : 1));
        QVERIFY(log_.boxes.empty());
    }

    // A page that cannot be read is named by its number in the one box of the add; the file's
    // other pages and the other files are added.
    void a_broken_page_is_told_and_the_rest_kept() {
        const QString broken =
            document(QStringLiteral("坏页.pdf"),
                     {{210, 297, Qt::red}, {210, 297, Qt::green, true}, {210, 297, Qt::blue}});
        const QString missing = dir_.filePath(QStringLiteral("没有.ofd"));
        const QString good = document(QStringLiteral("好.ofd"), {{100, 50, Qt::yellow}});
        all_pages(0)->click();
        add(0, {broken, missing, good});
        QCOMPARE(rows(0), (QStringList{QStringLiteral("坏页.pdf [PDF] 第1/3页"),
                                       QStringLiteral("坏页.pdf [PDF] 第3/3页"),
                                       QStringLiteral("好.ofd [OFD]")}));
        QCOMPARE(log_.boxes.size(), size_t(1));
        const QString text = log_.boxes[0].text;
        QVERIFY2(text.startsWith(
                     QStringLiteral("2 个文件无法打开：\n\n%1（第 2/3 页）\nPDF 页面无法读取")
                         .arg(broken)),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\n\n%1\n").arg(missing)));
        // Page 3 has no invoice number of its own: it continues page 1.
        QVERIFY2(totals().startsWith(QStringLiteral("共 2 张")), qPrintable(totals()));
    }

    // More pages than a clerk would mean to add ask first; declined, the file adds its first
    // page, which says how many it has.
    void a_very_long_file_asks_first() {
        const std::vector<SheetPage> pages(201, SheetPage{20, 20, Qt::cyan});
        const QString path = document(QStringLiteral("长.pdf"), pages);
        all_pages(1)->click();
        log_.ask_answers.push_back(false);
        add(1, {path});
        QCOMPARE(log_.questions.size(), size_t(1));
        QVERIFY(log_.questions[0].text.contains(QStringLiteral("共有 201 页，超过 200 页")));
        QCOMPARE(rows(1), QStringList{QStringLiteral("长.pdf [PDF 共201页]")});

        click(1, QStringLiteral("清 空"));
        log_.ask_answers.push_back(true);
        add(1, {path});
        QCOMPARE(list(1)->count(), 201);
        QCOMPARE(list(1)->item(200)->text(), QStringLiteral("长.pdf [PDF] 第201/201页"));
        QVERIFY(log_.boxes.empty());

        const QString two_hundred =
            document(QStringLiteral("二百.pdf"), std::vector<SheetPage>(200, SheetPage{20, 20}));
        add(1, {two_hundred});  // at the limit nothing is asked
        QCOMPARE(log_.questions.size(), size_t(2));
        QCOMPARE(list(1)->count(), 401);
    }

    // The invoices are read page by page: a list of goods continuing an invoice is no invoice
    // and no duplicate, and goes with its invoice when a copy of the file is dropped.
    void invoices_are_read_per_page() {
        using namespace synthetic;
        const SampleInvoice a = sample_invoice(InvoiceKind::Digital, 41);
        const SampleInvoice b = sample_invoice(InvoiceKind::Railway, 42);
        const QByteArray bytes = invoices_pdf({&a, nullptr, &b});
        const QString path = write(QStringLiteral("专票.pdf"), bytes);
        all_pages(0)->click();
        add(0, {path});
        QVERIFY(log_.questions.empty());
        const QString sum = invoice::fen_text(a.total_fen + b.total_fen);
        QCOMPARE(totals(), QStringLiteral("共 2 张 · 价税合计 ¥%1 · 续页 1 页").arg(sum));
        QVERIFY(list(0)->item(1)->icon().isNull());
        QCOMPARE(list(0)->item(1)->toolTip(), QStringLiteral("续页：接 专票.pdf"));

        const QString copy = write(QStringLiteral("专票 副本.pdf"), bytes);
        log_.ask_answers.push_back(true);
        add(0, {copy});
        QCOMPARE(log_.questions.size(), size_t(1));
        QCOMPARE(log_.questions[0].text,
                 QStringLiteral("新添加的文件中有 2 张重复的发票：\n"
                                "专票 副本.pdf 与 专票.pdf 是同一张发票\n"
                                "专票 副本.pdf 第3页 与 专票.pdf 第3页 是同一张发票"));
        QCOMPARE(list(0)->count(), 3);
        QCOMPARE(items(0).size(), size_t(3));
        QCOMPARE(totals(), QStringLiteral("共 2 张 · 价税合计 ¥%1 · 续页 1 页").arg(sum));
    }
};

QTEST_MAIN(AllPagesTest)
#include "test_all_pages.moc"

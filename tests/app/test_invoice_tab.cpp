// The invoices of the invoice and ticket tabs, driven through the window's controls with
// scripted dialogs: reading on add, the duplicate box and its drop, marks, the totals line.
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "invoice/ledger.h"
#include "printing/fake_spooler.h"
#include "synthetic/sample_invoices.h"
#include "window_fixture.h"

using namespace plenvor;
using namespace plenvor::synthetic;

class InvoiceTabTest : public test::WindowFixture {
    Q_OBJECT

    QString photo(const QString& name, const SampleInvoice& s) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        invoice_photo(s, 2).save(&b, "JPEG", 60);
        return write(name, bytes);
    }
    QString totals(int tab) {
        return app_->nb->widget(tab)->findChild<QLabel*>(QStringLiteral("totals"))->text();
    }

  private slots:
    void init() { open_window(); }
    void cleanup() { close_window(); }

    void duplicates_across_formats_are_caught_in_one_box() {
        const SampleInvoice a = sample_invoice(InvoiceKind::Digital, 31);
        const SampleInvoice b = sample_invoice(InvoiceKind::OldVat, 32);
        QCOMPARE(totals(0), QStringLiteral("共 0 张 · 价税合计 ¥0.00"));
        log_.open_answers.push_back({write(QStringLiteral("a.pdf"), invoice_pdf(a)),
                                     write(QStringLiteral("b.ofd"), invoice_ofd(b))});
        click(0, QStringLiteral("添 加"));
        QVERIFY(log_.questions.empty());
        QCOMPARE(totals(0), QStringLiteral("共 2 张 · 价税合计 ¥%1")
                                .arg(invoice::fen_text(a.total_fen + b.total_fen)));

        // The same invoice again, as its OFD and as a phone photo, with a file that is none.
        QImage blank(300, 200, QImage::Format_RGB888);
        blank.fill(Qt::white);
        const QString blank_path = dir_.filePath(QStringLiteral("空白.png"));
        blank.save(blank_path, "PNG");
        log_.open_answers.push_back({write(QStringLiteral("a.ofd"), invoice_ofd(a)),
                                     photo(QStringLiteral("a.jpg"), a), blank_path});
        log_.ask_answers.push_back(false);  // keep them for now
        click(0, QStringLiteral("添 加"));
        QCOMPARE(log_.questions.size(), size_t(1));
        QCOMPARE(log_.questions[0].text, QStringLiteral("新添加的文件中有 2 张重复的发票：\n"
                                                        "a.ofd 与 a.pdf 是同一张发票\n"
                                                        "a.jpg 与 a.pdf 是同一张发票"));
        QListWidget* lb = app_->_inv_lb;
        QCOMPARE(lb->count(), 5);
        QVERIFY(lb->item(0)->icon().isNull());
        QVERIFY(!lb->item(2)->icon().isNull());
        QCOMPARE(lb->item(2)->text(), QStringLiteral("a.ofd [OFD]"));  // the label stays
        QVERIFY(lb->item(3)->toolTip().contains(QStringLiteral("与 a.pdf 是同一张发票")));
        QCOMPARE(totals(0), QStringLiteral("共 5 张 · 价税合计 ¥%1 · 未识别 1 张 · 重复 2 张")
                                .arg(invoice::fen_text(a.total_fen + b.total_fen)));

        // Dropping the first copy makes the next one the invoice counted.
        lb->setCurrentRow(0);
        click(0, QStringLiteral("移 除"));
        QCOMPARE(totals(0), QStringLiteral("共 4 张 · 价税合计 ¥%1 · 未识别 1 张 · 重复 1 张")
                                .arg(invoice::fen_text(a.total_fen + b.total_fen)));
        QVERIFY(lb->item(1)->icon().isNull());

        // Added again, the new copy is dropped in one click.
        log_.open_answers.push_back({dir_.filePath(QStringLiteral("a.pdf"))});
        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("添 加"));
        QCOMPARE(lb->count(), 4);
        QCOMPARE(app_->invoices.size(), size_t(4));
        QCOMPARE(log_.questions.size(), size_t(2));

        log_.ask_answers.push_back(true);
        click(0, QStringLiteral("清 空"));
        QCOMPARE(totals(0), QStringLiteral("共 0 张 · 价税合计 ¥0.00"));
    }

    void the_ticket_tab_keeps_its_own_list() {
        const SampleInvoice t = sample_invoice(InvoiceKind::Railway, 33);
        const QString path = write(QStringLiteral("车票.pdf"), invoice_pdf(t));
        log_.open_answers.push_back({path});
        click(1, QStringLiteral("添 加"));
        log_.open_answers.push_back({path});
        click(0, QStringLiteral("添 加"));
        QVERIFY(log_.questions.empty());  // one file in each list is no duplicate
        QCOMPARE(totals(1),
                 QStringLiteral("共 1 张 · 价税合计 ¥%1").arg(invoice::fen_text(t.total_fen)));
    }
};

QTEST_MAIN(InvoiceTabTest)
#include "test_invoice_tab.moc"

// The invoice list window, the rows' marks, the totals line and the duplicates box, on the
// offscreen platform with scripted dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "fake_dialogs.h"
#include "invoice/ui/invoice_list_window.h"
#include "invoice/ui/invoice_table.h"
#include "invoice/ui/list_marks.h"
#include "ui/flow_ui.h"

using namespace plenvor;
using invoice::InvoiceData;

namespace {

// Makes a record with a fixed date and no invoice code, so records differ by number, total and
// seller. The seller goes through fromUtf8 because it holds Chinese text.
InvoiceData invoice_of(const char* number, invoice::Fen total, const char* seller = "") {
    InvoiceData d;
    d.number = QString::fromLatin1(number);
    d.total = total;
    d.date = QDate(2024, 3, 1);
    d.seller = QString::fromUtf8(seller);
    d.sources = invoice::FromQr;
    return d;
}

// The tests refer to these entries by index: 0 and 1 are different invoices, 2 repeats the number
// and total of 0, and 3 has no data and counts as unrecognised.
invoice::Ledger sample_ledger() {
    invoice::Ledger ledger;
    ledger.add(QStringLiteral("/票/甲.pdf"), invoice_of("24312000000000000001", 5000, "甲公司"));
    ledger.add(QStringLiteral("/票/乙.ofd"), invoice_of("24312000000000000002", 123456));
    ledger.add(QStringLiteral("/票/照片.jpg"), invoice_of("24312000000000000001", 5000));
    ledger.add(QStringLiteral("/票/空白.png"), {});
    return ledger;
}

TEST(InvoiceListWindow, ShowsEveryItemSortsByAmountAndExports) {
    const invoice::Ledger ledger = sample_ledger();
    test::DialogLog log;
    test::FakeDialogs dialogs(log);
    QWidget main_window;
    FlowUi ui(&main_window, dialogs);
    InvoiceListWindow window(ledger, QStringLiteral("发票清单"), ui);
    // Cells are read through the view's own model, so the rows seen by cell() follow the sorting.
    QAbstractItemModel* model = window.table()->model();
    ASSERT_EQ(model->rowCount(), 4);
    ASSERT_EQ(model->columnCount(), InvoiceTableModel::kColumns);
    EXPECT_EQ(model->headerData(InvoiceTableModel::Total, Qt::Horizontal).toString(),
              QStringLiteral("价税合计"));
    const auto cell = [&](int row, int column) {
        return model->index(row, column).data().toString();
    };
    EXPECT_EQ(cell(0, InvoiceTableModel::File), QStringLiteral("甲.pdf"));
    EXPECT_EQ(cell(1, InvoiceTableModel::Total), QStringLiteral("¥1,234.56"));
    // The text counts from 1 where duplicate_of counts from 0, so entry 0 is shown as number 1.
    EXPECT_EQ(cell(2, InvoiceTableModel::Duplicate), QStringLiteral("重复第 1 张"));
    EXPECT_EQ(cell(3, InvoiceTableModel::Duplicate), QStringLiteral("未识别"));
    EXPECT_TRUE(model->index(0, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("销售方：甲公司")));

    // By amount, largest first: ¥1,234.56 before ¥50.00, and the item without one last.
    window.table()->sortByColumn(InvoiceTableModel::Total, Qt::DescendingOrder);
    // Compared as text, ¥50.00 would come above ¥1,234.56, because 5 is greater than 1; this order
    // shows that the amounts themselves are compared.
    EXPECT_EQ(cell(0, InvoiceTableModel::File), QStringLiteral("乙.ofd"));
    EXPECT_EQ(cell(3, InvoiceTableModel::File), QStringLiteral("空白.png"));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("清单.csv"));
    // One answer per save dialog, used in order: a file for the button click, an empty path for a
    // cancelled dialog, and an existing folder.
    log.save_answers = {csv, QString(), dir.path()};
    window.export_button()->click();
    ASSERT_EQ(log.requests.size(), 1u);
    EXPECT_EQ(log.requests[0].proposed, QStringLiteral("发票清单.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The table was sorted just before, yet the file equals the ledger's own CSV, so the export
    // follows ledger order and not the order on screen.
    EXPECT_EQ(f.readAll(), invoice::ledger_csv(ledger));
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].title, QStringLiteral("成功"));

    window.export_csv();  // cancelled: nothing said
    EXPECT_EQ(log.boxes.size(), 1u);
    window.export_csv();  // onto a folder: refused, the folder left as it is
    ASSERT_EQ(log.boxes.size(), 2u);
    EXPECT_EQ(log.boxes[1].title, QStringLiteral("错误"));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(ListMarks, DuplicateRowsAreMarkedAndTheTotalsFollow) {
    invoice::Ledger ledger = sample_ledger();
    QListWidget lb;
    // Rows are added in ledger order so that row n shows entry n; removing an entry means removing
    // its row as well, as done below.
    for (const auto& e : ledger.entries()) lb.addItem(QFileInfo(e.path).fileName());
    QLabel totals;
    mark_rows(&lb, ledger);
    show_totals(&totals, ledger);
    EXPECT_TRUE(lb.item(0)->icon().isNull());
    EXPECT_FALSE(lb.item(2)->icon().isNull());
    EXPECT_EQ(lb.item(2)->text(), QStringLiteral("照片.jpg"));  // the label is not changed
    EXPECT_TRUE(lb.item(2)->toolTip().contains(QStringLiteral("与 甲.pdf 是同一张发票")));
    EXPECT_EQ(lb.item(3)->toolTip(), QStringLiteral("未识别"));
    // 5000 + 123456 = 128456 fen: the duplicate is left out of the sum but still counted among the
    // 4.
    EXPECT_EQ(totals.text(),
              QStringLiteral("共 4 张 · 价税合计 ¥1,284.56 · 未识别 1 张 · 重复 1 张"));

    // Removing the first copy clears the mark of the one left.
    ledger.remove(0);
    // takeItem gives up ownership, so the item has to be deleted by hand.
    delete lb.takeItem(0);
    // This pass must also clear old marks: the photo moves from row 2 to row 1 and is now the
    // first copy.
    mark_rows(&lb, ledger);
    show_totals(&totals, ledger);
    EXPECT_TRUE(lb.item(1)->icon().isNull());
    // The photo's 5000 now counts in place of the removed PDF's, so the sum is unchanged.
    EXPECT_EQ(totals.text(), QStringLiteral("共 3 张 · 价税合计 ¥1,284.56 · 未识别 1 张"));
    EXPECT_EQ(totals.accessibleName(), totals.text());
}

TEST(ListMarks, OneBoxOffersToDropTheNewCopies) {
    invoice::Ledger ledger = sample_ledger();
    ledger.add(QStringLiteral("/票/乙副本.pdf"), invoice_of("24312000000000000002", 123456));
    test::DialogLog log;
    test::FakeDialogs dialogs(log);
    QWidget main_window;
    FlowUi ui(&main_window, dialogs);

    // Items 0 and 1 were there; 2 to 4 came with the add, 2 and 4 repeating earlier ones.
    log.ask_answers = {true, false};
    // The indices come back highest first, so they can be removed in turn: dropping 4 leaves 2 in
    // place, while dropping 2 first would turn 4 into 3.
    EXPECT_EQ(ask_to_drop_new_copies(ledger, 2, ui), (std::vector<int>{4, 2}));
    ASSERT_EQ(log.questions.size(), 1u);
    EXPECT_EQ(log.questions[0].title, QStringLiteral("重复的发票"));
    EXPECT_EQ(log.questions[0].text, QStringLiteral("新添加的文件中有 2 张重复的发票：\n"
                                                    "照片.jpg 与 甲.pdf 是同一张发票\n"
                                                    "乙副本.pdf 与 乙.ofd 是同一张发票"));
    EXPECT_TRUE(ask_to_drop_new_copies(ledger, 2, ui).empty());  // cancelled
    // An add that brought no duplicate asks nothing.
    ledger.add(QStringLiteral("/票/丙.pdf"), invoice_of("24312000000000000003", 100));
    // Starting at 5 limits the question to the entry just added; copies 2 and 4 are still in the
    // ledger but are not asked about again.
    EXPECT_TRUE(ask_to_drop_new_copies(ledger, 5, ui).empty());
    EXPECT_EQ(log.questions.size(), 2u);
}

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while the application object is constructed, so the variable
    // has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Builds the dialog around one ledger: InvoiceTableModel reads it, a sort proxy orders it for the
 * table, and a label shows its totals. Nothing here watches the ledger, so whoever changes it must
 * call refresh(). The CSV export goes from the ledger to the file through FlowUi's dialogs and
 * does not pass through the table.
 */
#include "invoice/ui/invoice_list_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include "invoice/ui/invoice_table.h"
#include "io/save_file.h"
#include "io/write_error.h"
#include "ui/flow_ui.h"

namespace plenvor {

InvoiceListWindow::InvoiceListWindow(const invoice::Ledger& ledger, const QString& title,
                                     FlowUi& ui, QWidget* parent)
    : QDialog(parent),
      ledger_(ledger),
      ui_(ui),
      model_(new InvoiceTableModel(ledger, this)),
      table_(new QTableView(this)),
      export_(new QPushButton(QStringLiteral("导出 CSV"), this)) {
    setWindowTitle(title);
    // Sorting happens in the proxy, so a row number taken from the table is the proxy's and needs
    // mapToSource() before it can index the ledger.
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model_);
    proxy->setSortRole(InvoiceTableModel::SortRole);
    table_->setModel(proxy);
    table_->setSortingEnabled(true);
    // Index sorts by row number, so the window opens in list order.
    table_->sortByColumn(InvoiceTableModel::Index, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName(title);
    export_->setAccessibleName(QStringLiteral("导出 CSV"));
    auto* totals = new QLabel(invoice::totals_text(ledger.totals()), this);
    totals->setObjectName(QStringLiteral("invoice_list_totals"));
    totals->setAccessibleName(totals->text());
    connect(export_, &QPushButton::clicked, this, [this] { export_csv(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(totals, 1);
    buttons->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    resize(960, 420);
    table_->resizeColumnsToContents();
}

InvoiceListWindow::~InvoiceListWindow() = default;

void InvoiceListWindow::refresh() {
    model_->refresh();
    // The label is no member; it is found by the object name the constructor gave it, so the two
    // strings must stay equal.
    if (auto* totals = findChild<QLabel*>(QStringLiteral("invoice_list_totals"))) {
        totals->setText(invoice::totals_text(ledger_.totals()));
        totals->setAccessibleName(totals->text());
    }
}

void InvoiceListWindow::export_csv() {
    const QString path =
        ui_.save_file(QStringLiteral("导出 CSV"), QStringLiteral("CSV 文件 (*.csv)"),
                      QStringLiteral("发票清单.csv"), QStringLiteral("csv"));
    if (path.isEmpty()) return;
    try {
        // Written from the ledger itself, so a sort chosen in the table does not change the file.
        // Only WriteError becomes a box; other exceptions go on to the caller.
        save_file(path, invoice::ledger_csv(ledger_));
    } catch (const WriteError& e) {
        ui_.show(FlowMessage::error(QStringLiteral("错误"), QString::fromUtf8(e.what())));
        return;
    }
    ui_.show(FlowMessage::info(QStringLiteral("已导出 CSV:\n") + path));
}

}  // namespace plenvor

#pragma once
// "发票清单": the table of a tab's invoices, sortable by any column, with "导出 CSV".
#include <QDialog>

#include "invoice/ledger.h"

class QTableView;
class QPushButton;

namespace plenvor {

class FlowUi;
class InvoiceTableModel;

class InvoiceListWindow final : public QDialog {
  public:
    // Shows `ledger` (which must outlive the window) under `title`; boxes and the save dialog go
    // through `ui`.
    InvoiceListWindow(const invoice::Ledger& ledger, const QString& title, FlowUi& ui,
                      QWidget* parent = nullptr);
    ~InvoiceListWindow() override;

    // The ledger changed: the table shows it again.
    void refresh();

    // "导出 CSV": asks for a file name proposing "发票清单.csv" and writes the list there as
    // ledger_csv makes it, then says where; a failed write ends in an error box and leaves an
    // existing file as it was. A cancelled dialog writes nothing and says nothing.
    void export_csv();

    QTableView* table() const { return table_; }
    QPushButton* export_button() const { return export_; }

  private:
    const invoice::Ledger& ledger_;
    FlowUi& ui_;
    InvoiceTableModel* model_;
    QTableView* table_;
    QPushButton* export_;
};

}  // namespace plenvor

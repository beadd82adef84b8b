#pragma once
// The invoices of a tab's list as a table: one row per item, in list order.
#include <QAbstractTableModel>

#include "invoice/ledger.h"

namespace plenvor {

class InvoiceTableModel final : public QAbstractTableModel {
  public:
    // Columns: 序号, 文件, 发票代码, 发票号码, 开票日期, 销售方, 价税合计, 金额, 税额, 来源, 重复.
    enum Column { Index, File, Code, Number, Date, Seller, Total, Amount, Tax, Source, Duplicate };
    static constexpr int kColumns = Duplicate + 1;
    // The role that sorts: numbers and dates as themselves, not as their texts.
    static constexpr int SortRole = Qt::UserRole;

    // Shows `ledger`, which must outlive the model; call refresh() after it changes.
    explicit InvoiceTableModel(const invoice::Ledger& ledger, QObject* parent = nullptr);
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    const invoice::Ledger& ledger_;
};

}  // namespace plenvor

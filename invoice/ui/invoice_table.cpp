/*
 * Presents a ledger to Qt's views without keeping a copy: each data() call looks up the entry by
 * row and formats the asked column. SortRole gives raw values where the shown text would sort
 * wrongly, and the same text elsewhere. Since rows are ledger positions, refresh() must follow a
 * change of the ledger before views use the model again.
 */
#include "invoice/ui/invoice_table.h"

#include <QApplication>
#include <QStyle>

namespace plenvor {

namespace {

QString money(const std::optional<invoice::Fen>& v) {
    return v ? QStringLiteral("¥") + invoice::fen_text(*v) : QString();
}

// A missing amount gets the smallest 64-bit value, so it sorts below real ones, credit notes with
// negative amounts included.
QVariant sort_money(const std::optional<invoice::Fen>& v) {
    return v ? QVariant(qlonglong(*v)) : QVariant(qlonglong(LLONG_MIN));
}

}  // namespace

InvoiceTableModel::InvoiceTableModel(const invoice::Ledger& ledger, QObject* parent)
    : QAbstractTableModel(parent), ledger_(ledger) {}

// There are no cached rows to rebuild; the reset makes views and proxies drop their indexes and
// ask again.
void InvoiceTableModel::refresh() {
    beginResetModel();
    endResetModel();
}

int InvoiceTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(ledger_.entries().size());
}

int InvoiceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant InvoiceTableModel::data(const QModelIndex& index, int role) const {
    // Also turns away an index from before the ledger got shorter.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const invoice::LedgerEntry& e = ledger_.entries()[size_t(index.row())];
    const invoice::InvoiceData& d = e.data;
    // Answered before the column is looked at, so the whole row shares one tooltip.
    if (role == Qt::ToolTipRole) return invoice::entry_tooltip(ledger_, index.row());
    if (role == Qt::DecorationRole && index.column() == Duplicate && e.duplicate_of >= 0)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Relies on Total, Amount and Tax standing side by side in Column.
    if (role == Qt::TextAlignmentRole && index.column() >= Total && index.column() <= Tax)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != SortRole) return {};
    const bool sort = role == SortRole;
    switch (Column(index.column())) {
        case Index:
            return index.row() + 1;
        case File:
            return invoice::entry_name(e);
        case Code:
            return d.code;
        case Number:
            return d.number;
        case Date:
            // The QDate itself, so that the proxy compares dates; a missing one stays an invalid
            // QDate.
            if (sort) return d.date;
            return d.date.isValid() ? d.date.toString(Qt::ISODate) : QString();
        case Seller:
            return d.seller;
        case Total:
            return sort ? sort_money(d.total) : QVariant(money(d.total));
        case Amount:
            return sort ? sort_money(d.amount) : QVariant(money(d.amount));
        case Tax:
            return sort ? sort_money(d.tax) : QVariant(money(d.tax));
        case Source:
            return invoice::source_text(d);
        case Duplicate: {
            // duplicate_of counts from 0 and the Index column from 1: a copy of entry 0 reads "重复第
            // 1 张". A remark follows after "；", or stands alone when the entry is no duplicate.
            QString text = e.duplicate_of >= 0
                               ? QStringLiteral("重复第 %1 张").arg(e.duplicate_of + 1)
                               : QString();
            const QString remark = invoice::remark_text(e);
            if (!remark.isEmpty())
                text += (text.isEmpty() ? QString() : QStringLiteral("；")) + remark;
            return text;
        }
    }
    return {};
}

QVariant InvoiceTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // In the order of Column; a column added there needs its name at the same place here.
    static const char* const kNames[kColumns] = {"序号",     "文件",   "发票代码", "发票号码",
                                                 "开票日期", "销售方", "价税合计", "金额",
                                                 "税额",     "来源",   "重复"};
    return section >= 0 && section < kColumns ? QString::fromUtf8(kNames[section]) : QVariant();
}

}  // namespace plenvor

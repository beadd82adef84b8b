#pragma once
// The invoices of one list, in list order, with the duplicates among them and their totals.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "invoice/invoice_data.h"

namespace plenvor::invoice {

struct LedgerEntry {
    QString path;
    InvoiceData data;
    int duplicate_of = -1;  // the index of the earlier entry this one repeats, or -1
    QString failure;        // why the file could not be opened; empty when it was
    int page = 0;           // which page of the file the entry is, 0 the first
    // A later page of a file that carries no invoice of its own (a list of goods continuing
    // the invoice, or a page showing the same invoice again): the index of the earlier entry
    // of the same file whose invoice it continues, or -1. It is no invoice and no duplicate.
    int continues = -1;
};

struct Totals {
    int count = 0;          // every entry but continuation pages
    int unrecognised = 0;   // entries without a number, continuation pages not counted
    int duplicates = 0;     // entries that repeat an earlier one
    int continuations = 0;  // continuation pages
    Fen total = 0;          // 价税合计 of the entries that are no duplicates
};

// Two invoices are one when their numbers are equal and, where both have a code, their codes
// too: a PDF, its OFD and a photo of the paper name the same invoice. Unrecognised entries
// repeat nothing.
bool same_invoice(const InvoiceData& a, const InvoiceData& b);

// Duplicates are looked for afresh after every change, and so are continuation pages: a page
// after the first of a file continues the nearest earlier entry of that file when it has no
// invoice number of its own, or the same invoice.
class Ledger {
  public:
    void add(const QString& path, const InvoiceData& data, const QString& failure = {},
             int page = 0);
    void remove(int index);  // index in range
    // Takes out the entries at `indices` (ascending, in range) in one go, marking once.
    void remove(const std::vector<int>& indices);
    // Puts entries taken out before back, each at its index in the list they make (ascending);
    // the duplicate marks are worked out afresh, once.
    void insert(std::vector<std::pair<int, LedgerEntry>> at);
    // New entry i is old entry order[i]; `order` is a permutation of the entries' indices.
    void reorder(const std::vector<int>& order);
    void clear();

    const std::vector<LedgerEntry>& entries() const { return entries_; }
    Totals totals() const;

  private:
    void mark_duplicates();
    std::vector<LedgerEntry> entries_;
};

// "共 12 张 · 价税合计 ¥3,456.78 · 未识别 1 张 · 重复 1 张 · 续页 2 页"; the last three parts only
// when not 0.
QString totals_text(const Totals& totals);

// Where the entry's fields came from: "QR", "文字", "OFD", joined by "+"; "" when nowhere.
QString source_text(const InvoiceData& data);

// The entry's file name as lists name it: "发票.pdf", and "发票.pdf 第2页" for a later page.
QString entry_name(const LedgerEntry& entry);

// What is wrong with the entry, for the list's last column: "无法打开", "未识别",
// "二维码与文字不符", "多个二维码", joined by "；"; "" when nothing. A continuation page reads
// "续页" instead of "未识别".
QString remark_text(const LedgerEntry& entry);

// The entry's data on a few lines, for a row's tooltip: 发票号码, 发票代码, 开票日期, 价税合计,
// 金额, 税额, 销售方, 购买方 where known, its source, and what is wrong with it (the duplicate
// naming the file it repeats). "未识别" alone for an entry without a number.
QString entry_tooltip(const Ledger& ledger, int index);

// The box after an add that brought duplicates: each entry from `first_new` on that repeats
// another, with the file it repeats ("{new} 与 {earlier} 是同一张发票"), one per line, under a
// heading that counts them; "" when the add brought none.
QString duplicates_box_text(const Ledger& ledger, int first_new);

// The entries from `first_new` on that repeat another, and the later pages of the same files
// that continue those: the copies an add brought.
std::vector<int> new_duplicates(const Ledger& ledger, int first_new);

// The list as CSV: UTF-8 with a byte order mark (so spreadsheet programs take it for UTF-8),
// CRLF line ends, a header row 序号,文件,发票代码,发票号码,开票日期,销售方,购买方,价税合计,金额,
// 税额,来源,重复,备注 and one row per entry. 重复 names the file the entry repeats. Fields with
// commas, quotes or line breaks are quoted.
QByteArray ledger_csv(const Ledger& ledger);

}  // namespace plenvor::invoice

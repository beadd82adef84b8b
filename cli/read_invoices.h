#pragma once
// Reading the invoices of a list of files on every usable processor, for the invoices command
// and the --skip-duplicates of invoice and ticket.
#include <QString>
#include <QStringList>
#include <vector>

#include "invoice/ledger.h"

namespace plenvor::cli {

// One item of a list: a file, or one page of it when its pages are items of their own.
struct ListItem {
    QString path;
    int page = 0;  // 0 the first
    int page_count = 1;
    bool split = false;  // the file's pages are items of their own
};

// The items the files make: one per file, or with `all_pages` one per page of each PDF or OFD
// file, in file and page order; the pages are counted on every usable processor without being
// drawn. A file whose pages cannot be counted is left out and, the first time, its open-failure
// text put in `failed` (used only with `all_pages`).
std::vector<ListItem> list_items(const QStringList& files, bool all_pages, QString* failed);

// How stderr names an item: the path, with "（第 2/3 页）" for a page of a split file.
QString item_name(const ListItem& item);

// Each item opened as import opens it (PDF and OFD pages at 300 dpi) and read, in list order.
// An item that cannot be opened is an unrecognised entry whose failure says why.
invoice::Ledger read_invoices(const std::vector<ListItem>& items);
invoice::Ledger read_invoices(const QStringList& files);

// The items without the later copies of the invoices they hold more than once (and the pages
// that continue such a copy), each named on stderr with the item it repeats
// ("重复，跳过：{path}（与 {first} 相同）"); the rest in their order.
std::vector<ListItem> without_duplicate_invoices(const std::vector<ListItem>& items);

}  // namespace plenvor::cli

#pragma once
// The list logic behind a tab's "添 加" button: items in insertion order, no page of a file twice.
#include <QImage>
#include <QString>
#include <vector>

#include "io/source_import.h"

namespace plenvor {

// One entry of the invoice or ticket list: the path as chosen, which of the file's pages it is,
// and that page's RGB image. A file whose pages were all added is an item per page.
struct SourceItem {
    QString path;
    QImage image;
    int page = 0;  // 0 the first; an image file has only page 0
};
using SourceList = std::vector<SourceItem>;

// Adding every page of a file with more pages than this asks first.
inline constexpr int kPagesWithoutAsking = 200;

struct AddOutcome {
    enum Kind { Added, Duplicate, Failed } kind;
    QString label;         // Added: the source label of the new row
    QString failure_text;  // Failed: the open-failure text "无法打开:\n{p}\n{e}"
};

// Adds page 1 of `path` to the end of `items` unless an item is that page of exactly that path
// text already. The file is opened by the route source_kind(ext) names.
AddOutcome add_one_file(SourceList& items, const QString& path, const QString& ext);

// The two halves of add_one_file, for callers that open files ahead of adding them.
//
// What opening a chosen file's page gave: its image, or the open-failure text. Never throws.
struct OpenedFile {
    QImage image;
    QString failure_text;
    SourceKind kind = SourceKind::Image;
    int page = 0;
    int page_count = 1;
    // The file's pages are items of their own: the row names the page ("第2/3页") rather than
    // the count, and a failure names the page.
    bool split = false;
};
// Page 1, standing for the whole file.
OpenedFile open_chosen_file(const QString& path, const QString& ext);
// Page `page` of a file of `page_count` pages, as an item of its own.
OpenedFile open_chosen_page(const QString& path, const QString& ext, int page, int page_count);

// What counting a chosen file's pages gave (source_page_count): the count, or the open-failure
// text. Never throws.
struct CountedFile {
    int page_count = 0;
    QString failure_text;
};
CountedFile count_chosen_file(const QString& path, const QString& ext);

// Whether an item is page `page` of exactly the path text `path`.
bool has_page(const SourceList& items, const QString& path, int page = 0);

// Appends an opened page (the caller has ruled out a duplicate).
AddOutcome add_opened_file(SourceList& items, const QString& path, OpenedFile opened);

}  // namespace plenvor

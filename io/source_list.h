#pragma once
// The list logic behind a tab's "添 加" button: items in insertion order, no path twice.
#include <QImage>
#include <QString>
#include <vector>

#include "io/source_import.h"

namespace plenvor {

// One entry of the invoice or ticket list: the path as chosen and its RGB image.
struct SourceItem {
    QString path;
    QImage image;
};
using SourceList = std::vector<SourceItem>;

struct AddOutcome {
    enum Kind { Added, Duplicate, Failed } kind;
    QString label;         // Added: the source label of the new row
    QString failure_text;  // Failed: the open-failure text "无法打开:\n{p}\n{e}"
};

// Adds `path` to the end of `items` unless an item has exactly that path text already.
// The file is opened by the route source_kind(ext) names.
AddOutcome add_one_file(SourceList& items, const QString& path, const QString& ext);

// The two halves of add_one_file, for callers that open files ahead of adding them.
//
// What opening a chosen file gave: its image, or the open-failure text. Never throws.
struct OpenedFile {
    QImage image;
    QString failure_text;
    SourceKind kind = SourceKind::Image;
};
OpenedFile open_chosen_file(const QString& path, const QString& ext);

bool has_path(const SourceList& items, const QString& path);

// Appends an opened file (the caller has ruled out a duplicate path).
AddOutcome add_opened_file(SourceList& items, const QString& path, OpenedFile opened);

}  // namespace plenvor

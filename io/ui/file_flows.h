#pragma once
// The window's side of import and export: adding chosen or dropped files to a tab's list, and
// saving a tab's pages as a PDF file through a save dialog.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/image_ops.h"
#include "core/page_sequence.h"
#include "io/source_list.h"

class QListWidget;

namespace plenvor {

class BusySession;
class FlowUi;

// Work a tab does on each opened file beside decoding it, on the import worker that opened it:
// given the path and what opening gave, it returns what to do on the GUI thread once the file's
// row has been added (never called for a file that failed or was skipped). Must not throw.
using ReadBeside = std::function<std::function<void()>(const QString& path, const OpenedFile&)>;

// Adds the files at `paths` to the end of `items`, a row per file in `lb`, in the order given.
// A path already in the list, or earlier in `paths`, is skipped without being opened. Files
// are opened on every core a few ahead of the one being added. The files that cannot be opened
// are told once all are done, in one box: "无法打开:\n{path}\n{reason}" for one, and for n of
// them "n 个文件无法打开：" followed by each one's "{path}\n{reason}", a blank line apart.
//
// With `all_pages`, every page of a PDF or OFD file becomes an item of its own, in page order,
// its row naming the page ("发票.pdf [PDF] 第2/3页"); the pages are counted first, a file of more
// than kPagesWithoutAsking pages asks whether to take them all (else its first page alone), a
// page the list holds already is skipped, and a page that cannot be opened is told in the box
// by its number ("{path}（第 2/3 页）") while the file's other pages are added. Without it a
// file of several pages adds its first page, the row saying how many there are.
void add_paths_to_list(SourceList& items, QListWidget* lb, const QStringList& paths, FlowUi& ui,
                       const ReadBeside& read = {}, bool all_pages = false);

// "添 加": an open dialog titled `title` with the import filter; the files chosen, if any, go
// through add_paths_to_list.
void choose_and_add_files(SourceList& items, QListWidget* lb, const QString& title, FlowUi& ui,
                          const ReadBeside& read = {}, bool all_pages = false);

// Adds one file opened by the route of `ext`, showing its failure box; with `busy` the file is
// decoded off the GUI thread.
void add_file_to_list(SourceList& items, QListWidget* lb, const QString& path, const QString& ext,
                      FlowUi& ui, BusySession* busy = nullptr);

// "另存PDF": plans the pages with `gen`, asks for a file name proposing "{label}.pdf", writes
// the pages, each made as the writer is ready for it, and reports "已保存为 PDF:\n{path}". A
// cancelled dialog makes no page, writes nothing and says nothing.
void save_pages_as_pdf(const PageSequenceGenerator& gen, const QString& label, FlowUi& ui);

}  // namespace plenvor

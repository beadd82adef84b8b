#pragma once
// Writing page images as a PDF file: one page per image, pixels * 72 / 300 points, its content
// placed pixel for pixel on white paper (see page_encoding.h). The file is written next to its
// target under a temporary name, flushed and checked, then renamed over the target: a failed save
// leaves an existing file untouched and no partial file behind.
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "core/page_sequence.h"
#include "io/write_error.h"

namespace plenvor {

// Writes `pages` (non-empty) to `path`, replacing an existing file. Throws WriteError.
void save_pdf(const std::vector<QImage>& pages, const QString& path);
// The same for pages made one at a time, each as the writer is ready for it, into the buffers
// of pages already encoded: a few pages are held at any moment, however long the run. Throws
// WriteError, or whatever making a page throws (nothing is left at `path` then either).
void save_pdf(const PageSequence& pages, const QString& path);

// A PDF written page by page, for batch work that never holds all pages at once. Pages are
// encoded as they are added (on worker threads while the caller composes the next page) and
// written to the file in page order as soon as they are encoded, so the writer's memory does not
// grow with the page count. Nothing appears at `path` until finish() succeeds (a device or pipe
// is written in place as the pages come). Destroying an unfinished writer discards the temporary
// file.
class PdfWriter {
  public:
    explicit PdfWriter(const QString& path);  // throws WriteError if the folder is not writable
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Takes the page (move it in; RGB888) and returns a page buffer of the same size that the
    // caller may fill next: an earlier page whose encoding has finished, or a null image when
    // none is free yet. Recycling buffers this way avoids touching fresh memory for every page.
    QImage add_page(QImage page);
    // Waits until a page added earlier has been encoded and returns its buffer, for a caller
    // that would rather wait than touch a fresh page; a null image when no page is
    // outstanding. Throws WriteError when encoding failed.
    QImage reclaim_page();
    void finish();  // throws WriteError

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plenvor

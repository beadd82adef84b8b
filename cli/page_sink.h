#pragma once
// Where composed pages go, one at a time: a PDF file, a folder of PNG files, or a printer.
// Nothing is left behind unless finish() succeeds: the PDF goes to its path by a rename and PNG
// pages are renamed into place at the end. Printing is the exception: a page goes to the printer
// as soon as it is made (holding every page of a long print would take gigabytes), so pages sent
// before a failure stay sent.
#include <QImage>
#include <memory>

#include "cli/cli_common.h"

namespace plenvor::cli {

class PageSink {
  public:
    virtual ~PageSink() = default;
    // Takes the page and returns a buffer of the same size to fill next, or a null image.
    virtual QImage add(QImage page) = 0;
    // Waits for a page given to add() to be done with and returns its buffer; a null image when
    // this sink keeps its pages or none is outstanding.
    virtual QImage reclaim() { return {}; }
    // Returns kOk or kFailed (the reason already on stderr).
    virtual int finish() = 0;
};

// Throws nothing; a sink whose output cannot be prepared reports it from finish().
std::unique_ptr<PageSink> make_page_sink(const OutputSpec& out);

}  // namespace plenvor::cli

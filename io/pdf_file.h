#pragma once
// The bytes of a PDF file of page images, written front to back as the pages come: each page's
// images, its content stream and its page object go out as soon as the page is given, and only
// the objects' offsets (for the cross-reference table) and the page objects' numbers stay behind.
// Memory therefore does not grow with the pages' contents, however long the file.
//
// Layout: header; per page its image XObjects, content stream and page object; at the end the
// page tree (object 2), the catalog (object 1), the document information, the cross-reference
// table and the trailer.
#include <QByteArray>
#include <QFileDevice>
#include <cstdint>
#include <vector>

#include "io/page_encoding.h"

namespace plenvor {

class PdfFile {
  public:
    // Writes the header to `out`, which is open for writing and stays the caller's.
    // Throws FileWriteFailed.
    explicit PdfFile(QFileDevice& out);

    // Writes one page, with each piece drawn at its box. Throws FileWriteFailed.
    void add_page(const EncodedPage& page);
    int pages() const { return int(page_objects_.size()); }
    // Writes the page tree, the catalog, the cross-reference table and a trailer naming `producer`
    // as the file's producer and creator (ASCII). Throws FileWriteFailed.
    void finish(const QByteArray& producer);
    // Bytes written so far.
    int64_t size() const { return written_; }

    // A write the device did not take; `error` is errno where the system gave one, else 0.
    struct FileWriteFailed {
        int error;
    };

  private:
    int new_object();
    void begin_object(int number);
    void write_stream(int number, const QByteArray& dict_entries, const unsigned char* data,
                      size_t size);
    void write(const char* data, size_t size);
    void write(const QByteArray& bytes) { write(bytes.constData(), size_t(bytes.size())); }

    QFileDevice& out_;
    int64_t written_ = 0;
    std::vector<int64_t> offsets_;   // by object number; [0] is the free list's head
    std::vector<int> page_objects_;  // in page order
};

}  // namespace plenvor

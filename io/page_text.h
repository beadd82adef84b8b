#pragma once
// The text a document's page carries, as runs placed on the page, for reading the fields
// of an invoice. The pixels of the page come from source_import.h; this is the text beside them.
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace plenvor {

// One run of text on a line: its characters in reading order and where its baseline starts,
// in the page's own units from the top left (PDF points, OFD millimetres). `size` is the
// height of its characters in the same units.
struct TextRun {
    double x = 0, y = 0, size = 0;
    QString text;
};

// A page's text is cut off after this many characters: no invoice has a tenth of it, and a
// hostile file cannot make the reader hold more.
inline constexpr int MAX_PAGE_TEXT_CHARS = 200'000;

// The text runs of page `index` (0 the first) of a PDF file, through MuPDF's structured text:
// one run per line MuPDF finds, in the order it finds them. Refuses protected and empty
// documents and an index past the last page. Throws ImportError with MuPDF's text or our reason.
std::vector<TextRun> pdf_page_text(const QString& path, int index = 0);

// What an OFD file says in text: the text objects of a page of document 1 (one run per text
// object, placed by its matrix, in millimetres), and, for the first page, the invoice data some
// packages carry beside it: every element of its custom tag files and XML attachments that has text
// of its own, as (element name without namespace prefix, trimmed text), in document order.
struct OfdText {
    std::vector<TextRun> runs;
    std::vector<std::pair<std::string, std::string>> data;
};

// Throws ImportError as ofd_to_image does for a package it cannot read; tag files and
// attachments that are missing or malformed are left out.
OfdText ofd_page_text(const QString& path, int index = 0);

}  // namespace plenvor

#pragma once
// Small files that make a reader do enormous work or hide a broken page: written on the fly for
// the tests, and by make_hostile_files for measuring time and memory by hand.
#include <QByteArray>
#include <QString>
#include <vector>

namespace plenvor::hostile {

// A PDF of the given objects (1 is the catalogue), numbered from 1, with a correct cross-reference
// table so that MuPDF reads them as written and repairs nothing.
QByteArray pdf_of(const std::vector<QByteArray>& objects);
// A stream object's text: `dict` (without its closing >>, /Length is added) and the data.
QByteArray stream_object(const QByteArray& dict, const QByteArray& data);
// A one-page PDF whose page object (object 3) is `page`; object 4 is a content stream that
// fills the page red, for a page that names "4 0 R" as its /Contents.
QByteArray pdf_with_page_object(const QByteArray& page);

struct Case {
    const char* name;  // a file name, with its extension
    QByteArray data;
};

// PDFs whose first page cannot be read: MuPDF gives an empty page in its place.
std::vector<Case> unreadable_page_pdfs();
// PDFs that cost far more time or memory than their size suggests.
std::vector<Case> pdf_bombs();
// Images of 13000 x 13000 pixels, just under the pixel limit, compressed to little: a 16-bit RGBA
// TIFF, an 8-bit RGB TIFF and an 8-bit RGB PNG.
std::vector<Case> large_images();

}  // namespace plenvor::hostile

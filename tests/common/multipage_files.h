#pragma once
// PDF and OFD documents of several pages, each page one solid colour, made in the test; a page
// can be broken so that it alone cannot be read.
#include <QByteArray>
#include <QColor>
#include <vector>

namespace plenvor::test {

struct SheetPage {
    double w_mm = 210, h_mm = 297;
    QColor colour = Qt::white;
    // PDF: the page dictionary has a syntax error; OFD: the page's content file is missing.
    bool broken = false;
};

QByteArray multipage_pdf(const std::vector<SheetPage>& pages);
QByteArray multipage_ofd(const std::vector<SheetPage>& pages);

}  // namespace plenvor::test

#include "multipage_files.h"

#include <string>

#include "hostile/hostile_files.h"
#include "io/ofd_fixtures.h"

namespace plenvor::test {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

QByteArray number(double v) { return QByteArray::number(v, 'f', 3); }

std::string text(double v) { return number(v).toStdString(); }

std::string rgb(const QColor& c) {
    return std::to_string(c.red()) + " " + std::to_string(c.green()) + " " +
           std::to_string(c.blue());
}

}  // namespace

QByteArray multipage_pdf(const std::vector<SheetPage>& pages) {
    // 1 the catalogue, 2 the page tree, then each page's object and its content stream.
    QByteArray kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>"};
    for (size_t i = 0; i < pages.size(); ++i) {
        const SheetPage& p = pages[i];
        const QByteArray w = number(p.w_mm * kPointsPerMm), h = number(p.h_mm * kPointsPerMm);
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                          "] /Contents " + QByteArray::number(4 + 2 * i) + " 0 R";
        page += p.broken ? " /Foo <</Bar 1 >>" : " >>";
        objects.push_back(page);
        objects.push_back(hostile::stream_object(
            "<<", number(p.colour.redF()) + " " + number(p.colour.greenF()) + " " +
                      number(p.colour.blueF()) + " rg 0 0 " + w + " " + h + " re f"));
    }
    return hostile::pdf_of(objects);
}

QByteArray multipage_ofd(const std::vector<SheetPage>& pages) {
    OfdFiles f;
    f["OFD.xml"] = ofd_xml("OFD", "Version=\"1.0\" DocType=\"OFD\"",
                           "<ofd:DocBody><ofd:DocInfo><ofd:DocID>m</ofd:DocID></ofd:DocInfo>"
                           "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>");
    std::string list;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string n = std::to_string(i);
        list += "<ofd:Page ID=\"" + std::to_string(100 + i) + "\" BaseLoc=\"Pages/Page_" + n +
                "/Content.xml\"/>";
        if (pages[i].broken) continue;
        const std::string box = "0 0 " + text(pages[i].w_mm) + " " + text(pages[i].h_mm);
        f["Doc_0/Pages/Page_" + n + "/Content.xml"] = ofd_xml(
            "Page", "",
            "<ofd:Area><ofd:PhysicalBox>" + box +
                "</ofd:PhysicalBox></ofd:Area>"
                "<ofd:Content><ofd:Layer ID=\"" +
                std::to_string(200 + i) +
                "\">"
                "<ofd:PathObject ID=\"" +
                std::to_string(300 + i) + "\" Boundary=\"" + box +
                "\" Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"" + rgb(pages[i].colour) +
                "\"/><ofd:AbbreviatedData>M 0 0 L " + text(pages[i].w_mm) + " 0 L " +
                text(pages[i].w_mm) + " " + text(pages[i].h_mm) + " L 0 " + text(pages[i].h_mm) +
                " C</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer></ofd:Content>");
    }
    f["Doc_0/Document.xml"] =
        ofd_xml("Document", "",
                "<ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID></ofd:CommonData>"
                "<ofd:Pages>" +
                    list + "</ofd:Pages>");
    return zip_bytes(f);
}

}  // namespace plenvor::test

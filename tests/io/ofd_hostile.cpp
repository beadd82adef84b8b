#include "ofd_hostile.h"

#include <QtEndian>
#include <string>

#include "ofd_fixtures.h"

namespace plenvor::test {

namespace {

const char* const kPage = "Doc_0/Pages/Page_0/Content.xml";

std::string path_object(const std::string& inner = "",
                        const std::string& data = "M 0 0 L 10 0 L 10 10 C") {
    return "<ofd:PathObject ID=\"2\" Boundary=\"0 0 100 50\" Fill=\"true\">" + inner +
           "<ofd:AbbreviatedData>" + data + "</ofd:AbbreviatedData></ofd:PathObject>";
}

// One page of 100 x 50 mm holding `layer`, with `common` added to the document's CommonData and
// `doc` after its Pages.
OfdFiles package(const std::string& layer, const std::string& common = "",
                 const std::string& doc = "", const std::string& body = "") {
    OfdFiles f;
    f["OFD.xml"] = ofd_xml(
        "OFD", "Version=\"1.0\"",
        "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>" + body + "</ofd:DocBody>");
    f["Doc_0/Document.xml"] =
        ofd_xml("Document", "",
                "<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 100 50</ofd:PhysicalBox>"
                "</ofd:PageArea>" +
                    common +
                    "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" "
                    "BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>" +
                    doc);
    f[kPage] = ofd_xml("Page", "",
                       "<ofd:Content><ofd:Layer ID=\"3\">" + layer + "</ofd:Layer></ofd:Content>");
    return f;
}

// 31 template pages, each using the one below twice: 2^31 uses of the bottom one.
QByteArray template_fan_out() {
    std::string common;
    OfdFiles f = package("");
    for (int k = 0; k <= 30; ++k) {
        const std::string id = std::string("T").append(std::to_string(k));
        common += "<ofd:TemplatePage ID=\"" + id + "\" BaseLoc=\"Tpls/" + id + ".xml\"/>";
        const std::string below = "<ofd:Template TemplateID=\"T" + std::to_string(k - 1) + "\"/>";
        f["Doc_0/Tpls/" + id + ".xml"] = ofd_xml(
            "Page", "",
            k == 0
                ? "<ofd:Content><ofd:Layer ID=\"4\">" + path_object() + "</ofd:Layer></ofd:Content>"
                : below + below);
    }
    const OfdFiles base = package("", common);
    f["Doc_0/Document.xml"] = base.at("Doc_0/Document.xml");
    f[kPage] = ofd_xml("Page", "", "<ofd:Template TemplateID=\"T30\"/>");
    return zip_bytes(f);
}

// Composite units 40 deep, each drawing the next twice.
QByteArray composite_fan_out() {
    std::string units;
    for (int k = 0; k <= 40; ++k) {
        const std::string below =
            "<ofd:CompositeObject ID=\"5\" Boundary=\"0 0 10 10\" "
            "ResourceID=\"C" +
            std::to_string(k - 1) + "\"/>";
        units += "<ofd:CompositeGraphicUnit ID=\"C" + std::to_string(k) +
                 "\" Width=\"10\" Height=\"10\"><ofd:Content>" +
                 (k == 0 ? path_object() : below + below) +
                 "</ofd:Content></ofd:CompositeGraphicUnit>";
    }
    OfdFiles f =
        package("<ofd:CompositeObject ID=\"6\" Boundary=\"0 0 10 10\" ResourceID=\"C40\"/>",
                "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    f["Doc_0/DocumentRes.xml"] =
        ofd_xml("Res", "", "<ofd:CompositeGraphicUnits>" + units + "</ofd:CompositeGraphicUnits>");
    return zip_bytes(f);
}

// `n` glyph maps of 65536 codes each, at distinct positions, over a two-character text.
QByteArray glyph_maps(int n) {
    std::string maps;
    for (int i = 0; i < n; ++i)
        maps += "<ofd:CGTransform CodePosition=\"" + std::to_string(i * 65536) +
                "\" CodeCount=\"65536\" GlyphCount=\"1\"><ofd:Glyphs>1</ofd:Glyphs>"
                "</ofd:CGTransform>";
    return zip_bytes(package("<ofd:TextObject ID=\"7\" Boundary=\"0 0 100 50\" Size=\"5\">" + maps +
                             "<ofd:TextCode X=\"1\" Y=\"5\">AB</ofd:TextCode></ofd:TextObject>"));
}

// One seal stamped into 10^5 boxes.
QByteArray stamp_boxes() {
    OfdFiles f = package(path_object(), "", "",
                         "<ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    f["Doc_0/Signs/Signatures.xml"] =
        ofd_xml("Signatures", "", "<ofd:Signature ID=\"1\" BaseLoc=\"Sign_0/Signature.xml\"/>");
    std::string boxes;
    for (int i = 0; i < 100000; ++i)
        boxes += "<ofd:StampAnnot ID=\"s\" PageRef=\"1\" Boundary=\"10 10 30 30\"/>";
    f["Doc_0/Signs/Sign_0/Signature.xml"] =
        ofd_xml("Signature", "",
                "<ofd:SignedInfo>" + boxes +
                    "</ofd:SignedInfo><ofd:SignedValue>SignedValue.dat"
                    "</ofd:SignedValue>");
    QImage red(200, 200, QImage::Format_RGB888);
    red.fill(Qt::red);
    f["Doc_0/Signs/Sign_0/SignedValue.dat"] = ses_signature_v4(png_bytes(red));
    return zip_bytes(f);
}

// 10^5 entries of the annotation list, all naming the same file.
QByteArray annotation_entries() {
    OfdFiles f = package("", "", "<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>");
    std::string pages;
    for (int i = 0; i < 100000; ++i)
        pages +=
            "<ofd:Page PageID=\"1\"><ofd:FileLoc>Page_0/Annotation.xml</ofd:FileLoc></ofd:Page>";
    f["Doc_0/Annots/Annotations.xml"] = ofd_xml("Annotations", "", pages);
    f["Doc_0/Annots/Page_0/Annotation.xml"] =
        ofd_xml("PageAnnot", "",
                "<ofd:Annot ID=\"8\" Type=\"Stamp\"><ofd:Appearance Boundary=\"0 0 100 50\">" +
                    path_object() + "</ofd:Appearance></ofd:Annot>");
    return zip_bytes(f);
}

// 3 * 10^5 attributes on one element.
QByteArray many_attributes() {
    std::string attrs;
    for (int i = 0; i < 300000; ++i) attrs += " a" + std::to_string(i) + "=\"0\"";
    return zip_bytes(package("<ofd:PathObject ID=\"2\" Boundary=\"0 0 100 50\"" + attrs +
                             "><ofd:AbbreviatedData>M 0 0 L 10 10</ofd:AbbreviatedData>"
                             "</ofd:PathObject>"));
}

// One path over an A4 page under 1000 clips, each a triangle over the whole page: every clip
// costs a page-sized mask.
QByteArray many_clips() {
    std::string clips;
    for (int i = 0; i < 1000; ++i)
        clips += "<ofd:Clip><ofd:Area><ofd:Path><ofd:AbbreviatedData>M 0 0 L " +
                 std::to_string(600 + i % 7) + " 0 L 0 " + std::to_string(600 + i % 5) +
                 " C</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip>";
    OfdFiles f = package(
        "<ofd:PathObject ID=\"2\" Boundary=\"0 0 210 297\" Fill=\"true\">"
        "<ofd:Clips>" +
        clips +
        "</ofd:Clips><ofd:AbbreviatedData>M 0 0 L 210 0 L 210 297 L 0 297 C"
        "</ofd:AbbreviatedData></ofd:PathObject>");
    f["Doc_0/Document.xml"].replace("0 0 100 50", "0 0 210 297");
    return zip_bytes(f);
}

// 2 * 10^7 path operators in one path.
QByteArray many_path_operators() {
    std::string data = "M 0 0";
    data.reserve(6 * 20000000 + 8);
    for (int i = 0; i < 20000000; ++i) data += " L 1 1";
    return zip_bytes(package(path_object("", data)));
}

// A white 24-bit BMP of about `bytes` bytes.
QByteArray big_bmp(qint64 bytes) {
    const int w = 9216, row = w * 3;
    const int h = int((bytes - 54) / row);
    QByteArray bmp(54 + qsizetype(row) * h, '\xff');
    char* p = bmp.data();
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, p + at); };
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, p + at); };
    p[0] = 'B', p[1] = 'M';
    put32(2, quint32(bmp.size())), put32(6, 0), put32(10, 54), put32(14, 40);
    put32(18, quint32(w)), put32(22, quint32(h)), put16(26, 1), put16(28, 24);
    put32(30, 0), put32(34, quint32(row) * quint32(h)), put32(38, 2835), put32(42, 2835);
    put32(46, 0), put32(50, 0);
    return bmp;
}

// Four images of 255 MB each, every one below the entry cap.
QByteArray four_big_images() {
    std::string media, objects;
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        media += "<ofd:MultiMedia ID=\"M" + n + "\" Type=\"Image\"><ofd:MediaFile>img" + n +
                 ".bmp</ofd:MediaFile></ofd:MultiMedia>";
        objects +=
            "<ofd:ImageObject ID=\"9\" Boundary=\"0 0 100 50\" CTM=\"100 0 0 50 0 0\" "
            "ResourceID=\"M" +
            n + "\"/>";
    }
    OfdFiles f = package(objects, "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    f["Doc_0/DocumentRes.xml"] =
        ofd_xml("Res", "", "<ofd:MultiMedias>" + media + "</ofd:MultiMedias>");
    const QByteArray bmp = big_bmp(qint64(255) << 20);
    for (int i = 0; i < 4; ++i) f["Doc_0/img" + std::to_string(i) + ".bmp"] = bmp;
    return zip_bytes(f);
}

// 90000 translucent rectangles over the whole of an A4 page: within every count, slow to draw.
QByteArray many_fills() {
    std::string objects;
    for (int i = 0; i < 90000; ++i)
        objects +=
            "<ofd:PathObject ID=\"2\" Boundary=\"0 0 210 297\" Fill=\"true\" "
            "Stroke=\"false\" Alpha=\"128\"><ofd:AbbreviatedData>M 0 0 L 210 0 L 210 297 "
            "L 0 297 C</ofd:AbbreviatedData></ofd:PathObject>";
    OfdFiles f = package(objects);
    f["Doc_0/Document.xml"].replace("0 0 100 50", "0 0 210 297");
    return zip_bytes(f);
}

// A JBIG2 image of 65 bytes whose page claims 100000 x 100000 pixels: MuPDF learns its size only
// by decoding it.
QByteArray jbig2_claiming_100000() {
    QByteArray jb("\x97JB2\r\n\x1a\n\x01\0\0\0\x01", 13);
    auto segment = [&](quint32 number, char type, char page, const QByteArray& data) {
        char head[11];
        qToBigEndian(number, head);
        head[4] = type, head[5] = 0, head[6] = page;
        qToBigEndian(quint32(data.size()), head + 7);
        jb.append(head, 11).append(data);
    };
    QByteArray info(19, '\0');
    qToBigEndian(quint32(100000), info.data());
    qToBigEndian(quint32(100000), info.data() + 4);
    segment(0, 48, 1, info);  // page information
    segment(1, 49, 1, {});    // end of page
    segment(2, 51, 0, {});    // end of file
    OfdFiles f = package(
        "<ofd:ImageObject ID=\"9\" Boundary=\"0 0 100 50\" CTM=\"100 0 0 50 0 0\" "
        "ResourceID=\"M\"/>",
        "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>");
    f["Doc_0/DocumentRes.xml"] =
        ofd_xml("Res", "",
                "<ofd:MultiMedias><ofd:MultiMedia ID=\"M\" Type=\"Image\" Format=\"JBIG2\">"
                "<ofd:MediaFile>page.jb2</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>");
    f["Doc_0/page.jb2"] = jb;
    return zip_bytes(f);
}

// 10^8 characters of text in one TextCode.
QByteArray long_text() {
    const std::string text(size_t(100) << 20, 'A');
    return zip_bytes(
        package("<ofd:TextObject ID=\"7\" Boundary=\"0 0 100 50\" Size=\"3\">"
                "<ofd:TextCode X=\"1\" Y=\"5\">" +
                text + "</ofd:TextCode></ofd:TextObject>"));
}

}  // namespace

std::vector<HostileOfd> hostile_ofds() {
    return {
        {"template-fan-out.ofd", "模板", template_fan_out()},
        {"composite-fan-out.ofd", "复合图元", composite_fan_out()},
        {"glyph-maps-300.ofd", nullptr, glyph_maps(300)},
        {"glyph-maps-3000.ofd", nullptr, glyph_maps(3000)},
        {"stamp-boxes.ofd", "签章", stamp_boxes()},
        {"annotation-entries.ofd", nullptr, annotation_entries()},
        {"attributes-300k.ofd", nullptr, many_attributes()},
        {"clips-1000.ofd", "裁剪", many_clips()},
        {"path-operators.ofd", "路径", many_path_operators()},
        {"images-4x255MB.ofd", "图片", four_big_images()},
        {"fills-90000.ofd", "秒内未能绘制完成", many_fills()},
        {"jbig2-100000.ofd", "需要的内存超过", jbig2_claiming_100000()},
        {"text-100M.ofd", "文字", long_text()},
    };
}

}  // namespace plenvor::test

#include "ofd_fixtures.h"

#include <QBuffer>
#include <QtEndian>
#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace plenvor::test {

namespace {

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
void be16(QByteArray& out, quint16 v) {
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}
void be32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

struct Entry {
    std::string name;
    QByteArray deflated;
    quint32 crc = 0;
    qint64 size = 0;
};

// Raw deflate of `size` bytes, taken from `data` or, when it is null, zeros.
Entry deflated(const std::string& name, const char* data, qint64 size) {
    Entry e{name, {}, quint32(crc32(0, nullptr, 0)), size};
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<char> zeros(data ? 0 : 1 << 20);
    std::vector<unsigned char> out(1 << 16);
    qint64 done = 0;
    int flush = Z_NO_FLUSH;
    do {
        const qint64 n = std::min<qint64>(size - done, 1 << 20);
        const char* chunk = data ? data + done : zeros.data();
        e.crc = quint32(crc32(e.crc, reinterpret_cast<const Bytef*>(chunk), uInt(n)));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk));
        z.avail_in = uInt(n);
        done += n;
        flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            e.deflated.append(reinterpret_cast<const char*>(out.data()),
                              qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return e;
}

QByteArray der(unsigned char tag, const QByteArray& content) {
    QByteArray out(1, char(tag));
    const qsizetype n = content.size();
    if (n < 0x80) {
        out.append(char(n));
    } else if (n < 0x10000) {
        out.append(char(0x82)).append(char(n >> 8)).append(char(n & 0xff));
    } else {
        out.append(char(0x84));
        for (int s = 24; s >= 0; s -= 8) out.append(char((n >> s) & 0xff));
    }
    return out + content;
}
QByteArray seq(std::initializer_list<QByteArray> parts) {
    QByteArray c;
    for (const QByteArray& p : parts) c += p;
    return der(0x30, c);
}
QByteArray integer(int v) { return der(0x02, QByteArray(1, char(v))); }
QByteArray ia5(const char* s) { return der(0x16, s); }
QByteArray octets(const QByteArray& b) { return der(0x04, b); }
QByteArray bits(const QByteArray& b) { return der(0x03, QByteArray(1, '\0') + b); }
QByteArray oid_sm2() { return der(0x06, QByteArray("\x2a\x81\x1c\xcf\x55\x01\x83\x75", 8)); }
QByteArray gtime() { return der(0x18, "20260101000000Z"); }

QByteArray seal_info(const QByteArray& picture, const char* type, int version) {
    return seq({seq({ia5("ES"), integer(version), ia5("test")}), ia5("seal-0001"),
                seq({integer(1), der(0x0c, "发票专用章"), integer(1), seq({octets("cert")}),
                     gtime(), gtime(), gtime()}),
                seq({ia5(type), octets(picture), integer(40), integer(40)})});
}

}  // namespace

QByteArray zip_bytes(const OfdFiles& files, const std::pair<std::string, qint64>& zeros) {
    std::vector<Entry> entries;
    std::map<const char*, size_t> made;  // entries sharing their bytes are deflated once
    for (const auto& [name, data] : files) {
        if (const auto it = made.find(data.constData()); it != made.end() && data.size() > 0) {
            const Entry& same = entries[it->second];
            entries.push_back(Entry{name, same.deflated, same.crc, same.size});
            continue;
        }
        made.emplace(data.constData(), entries.size());
        entries.push_back(deflated(name, data.constData(), data.size()));
    }
    if (!zeros.first.empty()) entries.push_back(deflated(zeros.first, nullptr, zeros.second));
    QByteArray zip, central;
    for (const Entry& e : entries) {
        const quint32 offset = quint32(zip.size());
        QByteArray head;
        put32(head, 0x04034b50);
        put16(head, 20), put16(head, 0x0800), put16(head, 8), put16(head, 0), put16(head, 0x21);
        put32(head, e.crc), put32(head, quint32(e.deflated.size())), put32(head, quint32(e.size));
        put16(head, quint16(e.name.size())), put16(head, 0);
        zip += head + QByteArray::fromStdString(e.name) + e.deflated;
        put32(central, 0x02014b50);
        put16(central, 20), put16(central, 20), put16(central, 0x0800), put16(central, 8);
        put16(central, 0), put16(central, 0x21);
        put32(central, e.crc), put32(central, quint32(e.deflated.size()));
        put32(central, quint32(e.size));
        put16(central, quint16(e.name.size())), put16(central, 0), put16(central, 0);
        put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
        central += QByteArray::fromStdString(e.name);
    }
    const quint32 central_at = quint32(zip.size());
    zip += central;
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0), put16(zip, quint16(entries.size()));
    put16(zip, quint16(entries.size())), put32(zip, quint32(central.size()));
    put32(zip, central_at), put16(zip, 0);
    return zip;
}

QByteArray square_font() {
    QByteArray head, hhea, maxp, hmtx, loca, glyf, cmap, post;
    be32(head, 0x00010000), be32(head, 0x00010000), be32(head, 0), be32(head, 0x5F0F3CF5);
    be16(head, 0), be16(head, 1000);                                   // flags, units per em
    head.append(16, '\0');                                             // created, modified
    be16(head, 100), be16(head, 0), be16(head, 900), be16(head, 800);  // bounding box
    be16(head, 0), be16(head, 8), be16(head, 2), be16(head, 0), be16(head, 0);
    be32(hhea, 0x00010000), be16(hhea, 800), be16(hhea, 0), be16(hhea, 0), be16(hhea, 1000);
    be16(hhea, 100), be16(hhea, 100), be16(hhea, 900), be16(hhea, 1), be16(hhea, 0);
    hhea.append(12, '\0');  // caret offset, reserved, metric data format
    be16(hhea, 2);          // horizontal metrics
    be32(maxp, 0x00010000), be16(maxp, 2), be16(maxp, 4), be16(maxp, 1);
    maxp.append(4, '\0'), be16(maxp, 2), maxp.append(16, '\0');
    be16(hmtx, 1000), be16(hmtx, 0), be16(hmtx, 1000), be16(hmtx, 100);
    // The square: one contour of four on-curve points, coordinates as 16-bit deltas.
    be16(glyf, 1), be16(glyf, 100), be16(glyf, 0), be16(glyf, 900), be16(glyf, 800);
    be16(glyf, 3), be16(glyf, 0);
    glyf.append(4, '\x01');
    for (int dx : {100, 800, 0, -800}) be16(glyf, quint16(dx));
    for (int dy : {0, 0, 800, 0}) be16(glyf, quint16(dy));
    glyf.append(2, '\0');
    be16(loca, 0), be16(loca, 0), be16(loca, quint16(glyf.size() / 2));
    be16(cmap, 0), be16(cmap, 1), be16(cmap, 3), be16(cmap, 1), be32(cmap, 12);
    be16(cmap, 4), be16(cmap, 32), be16(cmap, 0), be16(cmap, 4), be16(cmap, 4), be16(cmap, 1);
    be16(cmap, 0), be16(cmap, 'A'), be16(cmap, 0xffff), be16(cmap, 0);
    be16(cmap, 'A'), be16(cmap, 0xffff), be16(cmap, quint16(1 - 'A')), be16(cmap, 1);
    be16(cmap, 0), be16(cmap, 0);
    be32(post, 0x00030000), post.append(28, '\0');

    const std::pair<const char*, QByteArray*> tables[] = {
        {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"post", &post}};
    QByteArray font;
    be32(font, 0x00010000), be16(font, 8), be16(font, 128), be16(font, 3), be16(font, 0);
    quint32 offset = 12 + 16 * 8;
    QByteArray data;
    for (const auto& [tag, table] : tables) {
        font.append(tag, 4);
        be32(font, 0), be32(font, offset + quint32(data.size())),
            be32(font, quint32(table->size()));
        data += *table;
        while (data.size() % 4) data.append('\0');
    }
    return font + data;
}

QByteArray png_bytes(const QImage& img) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "png");
    return out;
}

QByteArray ses_seal_v4(const QByteArray& picture, const char* type) {
    return seq({seal_info(picture, type, 4), octets("maker cert"), oid_sm2(), bits("sig")});
}

QByteArray ses_signature_v4(const QByteArray& picture, const char* type) {
    return seq({seq({integer(4), ses_seal_v4(picture, type), gtime(), bits("hash"), ia5("prop")}),
                octets("signer cert"), oid_sm2(), bits("signature")});
}

QByteArray ses_signature_v1(const QByteArray& picture, const char* type) {
    const QByteArray seal =
        seq({seal_info(picture, type, 1), seq({octets("maker cert"), oid_sm2(), bits("sig")})});
    return seq({seq({integer(1), seal, bits("time"), bits("hash"), ia5("prop"), octets("cert"),
                     oid_sm2()}),
                bits("signature")});
}

QByteArray ofd_xml(const std::string& root, const std::string& attrs, const std::string& body) {
    return QByteArray::fromStdString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:" + root +
                                     " xmlns:ofd=\"http://www.ofdspec.org/2016\"" +
                                     (attrs.empty() ? "" : " " + attrs) + ">" + body +
                                     "</ofd:" + root + ">");
}

namespace {

std::string square_path(double w, double h) {
    return "<ofd:AbbreviatedData>M 0 0 L " + std::to_string(w) + " 0 L " + std::to_string(w) + " " +
           std::to_string(h) + " L 0 " + std::to_string(h) + " C</ofd:AbbreviatedData>";
}

std::string filled(const std::string& box, const std::string& colour, const std::string& extra = "",
                   const std::string& inner = "", double w = 10, double h = 10) {
    return "<ofd:PathObject ID=\"90\" Boundary=\"" + box + "\" Fill=\"true\" Stroke=\"false\"" +
           extra + ">" + colour + inner + square_path(w, h) + "</ofd:PathObject>";
}

std::string rgb(const char* value) {
    return std::string("<ofd:FillColor Value=\"") + value + "\"/>";
}

}  // namespace

OfdFiles test_invoice() {
    OfdFiles f;
    f["OFD.xml"] = ofd_xml("OFD", "Version=\"1.0\" DocType=\"OFD\"",
                           "<ofd:DocBody><ofd:DocInfo><ofd:DocID>t</ofd:DocID></ofd:DocInfo>"
                           "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                           "<ofd:Signatures>/Doc_0/Signs/Signatures.xml</ofd:Signatures>"
                           "</ofd:DocBody>");
    f["Doc_0/Document.xml"] =
        ofd_xml("Document", "",
                "<ofd:CommonData><ofd:MaxUnitID>99</ofd:MaxUnitID>"
                "<ofd:PageArea><ofd:PhysicalBox>0 0 100 50</ofd:PhysicalBox></ofd:PageArea>"
                "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
                "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
                "<ofd:TemplatePage ID=\"7\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>"
                "<ofd:Pages><ofd:Page ID=\"8\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>"
                "<ofd:Annotations>Annots/Annotations.xml</ofd:Annotations>");
    f["Doc_0/PublicRes.xml"] = ofd_xml(
        "Res", "BaseLoc=\"Res\"",
        "<ofd:Fonts><ofd:Font ID=\"1\" FontName=\"Square\"><ofd:FontFile>square.ttf</ofd:FontFile>"
        "</ofd:Font><ofd:Font ID=\"2\" FontName=\"宋体\" FamilyName=\"宋体\"/></ofd:Fonts>"
        "<ofd:ColorSpaces><ofd:ColorSpace ID=\"3\" Type=\"CMYK\"/></ofd:ColorSpaces>");
    f["Doc_0/DocumentRes.xml"] = ofd_xml(
        "Res", "BaseLoc=\"Res\"",
        "<ofd:DrawParams><ofd:DrawParam ID=\"4\"><ofd:FillColor Value=\"0 0 255\"/>"
        "</ofd:DrawParam><ofd:DrawParam ID=\"5\" Relative=\"4\" LineWidth=\"1\"/></ofd:DrawParams>"
        "<ofd:MultiMedias><ofd:MultiMedia ID=\"6\" Type=\"Image\" Format=\"PNG\">"
        "<ofd:MediaFile>green.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
        "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"9\" Width=\"10\" "
        "Height=\"10\"><ofd:Content>" +
            filled("0 0 5 5", rgb("0 0 128"), "", "", 5, 5) +
            "</ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>");
    f["Doc_0/Res/square.ttf"] = square_font();
    QImage green(4, 4, QImage::Format_RGB888);
    green.fill(QColor(0, 200, 0));
    f["Doc_0/Res/green.png"] = png_bytes(green);
    f["Doc_0/Tpls/Tpl_0/Content.xml"] =
        ofd_xml("Page", "",
                "<ofd:Content><ofd:Layer ID=\"20\">" + filled("0 0 10 10", rgb("255 255 0")) +
                    filled("20 0 10 10", rgb("255 255 0")) + "</ofd:Layer></ofd:Content>");
    const std::string cmyk_red = "<ofd:FillColor ColorSpace=\"3\" Value=\"0 255 255 0\"/>";
    const std::string body =
        filled("20 0 10 10", "", " DrawParam=\"5\"") + filled("40 0 10 10", cmyk_red) +
        filled("50 0 10 10", cmyk_red) +
        "<ofd:PathObject ID=\"91\" Boundary=\"60 0 10 10\" Fill=\"true\" Stroke=\"false\">" +
        rgb("0 100 0") +
        "<ofd:AbbreviatedData>M 10 5 A 5 5 0 1 0 0 5 A 5 5 0 1 0 10 5 C</ofd:AbbreviatedData>"
        "</ofd:PathObject>" +
        filled("70 0 20 10", rgb("128 0 128"), "",
               "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary=\"0 0 10 10\">" +
                   square_path(10, 10) + "</ofd:Path></ofd:Area></ofd:Clip></ofd:Clips>",
               20, 10) +
        "<ofd:TextObject ID=\"92\" Boundary=\"5 20 40 10\" Font=\"1\" Size=\"8\">" + rgb("0 0 0") +
        "<ofd:TextCode X=\"0\" Y=\"8\" DeltaX=\"g 2 10\">AAA</ofd:TextCode></ofd:TextObject>"
        "<ofd:TextObject ID=\"93\" Boundary=\"40 20 20 10\" Font=\"1\" Size=\"8\">"
        "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"1\" GlyphCount=\"1\">"
        "<ofd:Glyphs>1</ofd:Glyphs></ofd:CGTransform>"
        "<ofd:TextCode X=\"0\" Y=\"8\">Z</ofd:TextCode></ofd:TextObject>"
        "<ofd:ImageObject ID=\"94\" Boundary=\"5 35 10 10\" CTM=\"10 0 0 10 0 0\" "
        "ResourceID=\"6\"/>"
        "<ofd:TextObject ID=\"95\" Boundary=\"20 35 10 10\" Font=\"2\" Size=\"8\">"
        "<ofd:TextCode X=\"0\" Y=\"8\">中</ofd:TextCode></ofd:TextObject>"
        "<ofd:TextObject ID=\"96\" Boundary=\"30 35 10 10\" Font=\"2\" Size=\"8\">"
        "<ofd:TextCode X=\"0\" Y=\"8\">国</ofd:TextCode></ofd:TextObject>"
        "<ofd:CompositeObject ID=\"97\" Boundary=\"90 0 10 10\" CTM=\"2 0 0 2 0 0\" "
        "ResourceID=\"9\"/>";
    f["Doc_0/Pages/Page_0/Content.xml"] =
        ofd_xml("Page", "",
                "<ofd:Template TemplateID=\"7\" ZOrder=\"Background\"/><ofd:Content>"
                "<ofd:Layer ID=\"30\" Type=\"Foreground\">" +
                    filled("40 0 10 10", rgb("0 255 255")) + "</ofd:Layer><ofd:Layer ID=\"31\">" +
                    body + "</ofd:Layer></ofd:Content>");
    f["Doc_0/Annots/Annotations.xml"] = ofd_xml(
        "Annotations", "",
        "<ofd:Page PageID=\"8\"><ofd:FileLoc>Page_0/Annotation.xml</ofd:FileLoc></ofd:Page>");
    f["Doc_0/Annots/Page_0/Annotation.xml"] =
        ofd_xml("PageAnnot", "",
                "<ofd:Annot ID=\"50\" Type=\"Stamp\"><ofd:Appearance Boundary=\"50 35 10 10\">" +
                    filled("0 0 10 10", rgb("255 128 0")) + "</ofd:Appearance></ofd:Annot>");
    f["Doc_0/Signs/Signatures.xml"] =
        ofd_xml("Signatures", "",
                "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>");
    f["Doc_0/Signs/Sign_0/Signature.xml"] = ofd_xml(
        "Signature", "",
        "<ofd:SignedInfo><ofd:Provider ProviderName=\"test\"/>"
        "<ofd:StampAnnot ID=\"s1\" PageRef=\"8\" Boundary=\"75 30 15 15\"/></ofd:SignedInfo>"
        "<ofd:SignedValue>/Doc_0/Signs/Sign_0/SignedValue.dat</ofd:SignedValue>");
    QImage magenta(40, 40, QImage::Format_RGB888);
    magenta.fill(QColor(255, 0, 255));
    f["Doc_0/Signs/Sign_0/SignedValue.dat"] = ses_signature_v4(png_bytes(magenta));
    return f;
}

}  // namespace plenvor::test

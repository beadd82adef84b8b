// OFD documents: where each kind of content lands on the page, seals, and refusals.
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>

#include "fixtures.h"
#include "io/ofd_fonts.h"
#include "io/source_import.h"
#include "ofd_fixtures.h"

namespace plenvor {
namespace {

using test::ofd_xml;
using test::OfdFiles;

QString write_ofd(const test::UnicodeDir& dir, const QByteArray& bytes,
                  const QString& name = QStringLiteral("电子发票 🧾.ofd")) {
    const QString path = dir.path(name);
    test::write_bytes(path, bytes);
    return path;
}

// The pixel at a point given in page millimetres, at 300 dpi.
QRgb at_mm(const QImage& img, double x, double y) {
    return img.pixel(int(x * 300 / 25.4), int(y * 300 / 25.4)) | 0xff000000u;
}

// Pixels in a box (millimetres) darker than mid-grey.
int ink_in(const QImage& img, double x, double y, double w, double h) {
    int n = 0;
    for (int py = int(y * 300 / 25.4); py < int((y + h) * 300 / 25.4); ++py)
        for (int px = int(x * 300 / 25.4); px < int((x + w) * 300 / 25.4); ++px)
            n += qGray(img.pixel(px, py)) < 128;
    return n;
}

QImage render(const OfdFiles& files) {
    test::UnicodeDir dir;
    return ofd_to_image(write_ofd(dir, test::zip_bytes(files)));
}

const QImage& test_invoice_page() {
    static const QImage page = render(test::test_invoice());
    return page;
}

const QRgb kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0), kMagenta = qRgb(255, 0, 255),
           kYellow = qRgb(255, 255, 0);

TEST(OfdRoute, PageSizedFromPhysicalBoxByExtensionInAnyCase) {
    const QImage& page = test_invoice_page();
    ASSERT_EQ(page.format(), QImage::Format_RGB888);
    EXPECT_EQ(page.size(), QSize(1181, 590));  // 100 x 50 mm: 1181.1 x 590.6, truncated
    test::UnicodeDir dir;
    const QString upper = write_ofd(dir, test::zip_bytes(test::test_invoice()), "发票.OfD");
    EXPECT_EQ(open_source_image(upper), page);
    EXPECT_EQ(ofd_to_image(upper, 72).size(), QSize(283, 141));
}

struct Spot {
    const char* name;
    double x, y;  // millimetres
    QRgb colour;
};

void PrintTo(const Spot& s, std::ostream* os) { *os << s.name; }

class OfdContent : public testing::TestWithParam<Spot> {};

TEST_P(OfdContent, LandsWhereThePackagePutsIt) {
    EXPECT_EQ(at_mm(test_invoice_page(), GetParam().x, GetParam().y), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(
    TestInvoice, OfdContent,
    testing::Values(
        Spot{"BackgroundTemplate", 5, 5, kYellow},
        Spot{"PageOverTemplateColourFromDrawParamChain", 25, 5, qRgb(0, 0, 255)},
        Spot{"ForegroundLayerOverBody", 45, 5, qRgb(0, 255, 255)},
        Spot{"CmykColour", 55, 5, qRgb(255, 0, 0)}, Spot{"DiscOfArcs", 65, 5, qRgb(0, 100, 0)},
        Spot{"OutsideTheDisc", 60.6, 0.6, kWhite}, Spot{"InsideTheClip", 75, 5, qRgb(128, 0, 128)},
        Spot{"OutsideTheClip", 85, 5, kWhite},
        Spot{"CompositeObjectScaledByItsCtm", 99, 9, qRgb(0, 0, 128)},
        Spot{"EmbeddedGlyph", 6.3, 24.8, kBlack}, Spot{"GapBetweenGlyphs", 14, 24.8, kWhite},
        Spot{"DeltaXRepeated", 26.3, 24.8, kBlack},
        Spot{"GlyphFromCgTransform", 41.3, 24.8, kBlack}, Spot{"PngImage", 10, 40, qRgb(0, 200, 0)},
        Spot{"Annotation", 55, 40, qRgb(255, 128, 0)}, Spot{"Seal", 82.5, 37.5, kMagenta},
        Spot{"Paper", 95, 48, kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows' font service knows no aliases: the base PostScript names are looked up as their
// Windows fonts and then as their free clones, in any style or spelling.
TEST(OfdText, BaseFontNamesHaveTheirMetricEquivalents) {
    const std::vector<std::string> sans = {"Arial", "Liberation Sans", "Nimbus Sans"};
    const std::vector<std::string> serif = {"Times New Roman", "Liberation Serif", "Nimbus Roman"};
    const std::vector<std::string> mono = {"Courier New", "Liberation Mono", "Nimbus Mono PS"};
    const std::pair<const char*, std::vector<std::string>> cases[] = {{"Helvetica", sans},
                                                                      {"Helvetica-Bold", sans},
                                                                      {"ArialMT", sans},
                                                                      {"Times-Roman", serif},
                                                                      {"Times New Roman", serif},
                                                                      {"Courier", mono},
                                                                      {"CourierNewPSMT", mono},
                                                                      {"宋体", {}},
                                                                      {"Verdana", {}},
                                                                      {"", {}}};
    for (const auto& [name, want] : cases) EXPECT_EQ(ofd::metric_equivalents(name), want) << name;
}

TEST(OfdText, NamedFontThatIsNotInstalledDrawsEveryCharacter) {
    // 中 and 国 in "宋体": both inked, and not alike, as two empty boxes would be.
    const QImage& page = test_invoice_page();
    const int w = int(10 * 300 / 25.4);
    const QImage zhong = page.copy(int(20 * 300 / 25.4), int(35 * 300 / 25.4), w, w);
    const QImage guo = page.copy(int(30 * 300 / 25.4), int(35 * 300 / 25.4), w, w);
    EXPECT_GT(ink_in(page, 20, 35, 10, 10), 500);
    EXPECT_GT(ink_in(page, 30, 35, 10, 10), 500);
    EXPECT_NE(zhong, guo);
}

// A small OFD whose page is magenta all over: a seal picture drawn as OFD.
QByteArray magenta_ofd() {
    OfdFiles f;
    f["OFD.xml"] = ofd_xml(
        "OFD", "", "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>");
    f["Doc_0/Document.xml"] = ofd_xml(
        "Document", "",
        "<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 40 40</ofd:PhysicalBox></ofd:PageArea>"
        "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
        "</ofd:Pages>");
    f["Doc_0/Pages/Page_0/Content.xml"] =
        ofd_xml("Page", "",
                "<ofd:Content><ofd:Layer ID=\"2\"><ofd:PathObject ID=\"3\" Boundary=\"0 0 40 40\" "
                "Fill=\"true\" Stroke=\"false\"><ofd:FillColor Value=\"255 0 255\"/>"
                "<ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C</ofd:AbbreviatedData>"
                "</ofd:PathObject></ofd:Layer></ofd:Content>");
    return test::zip_bytes(f);
}

QByteArray magenta_png() {
    QImage img(40, 40, QImage::Format_RGB888);
    img.fill(QColor(255, 0, 255));
    return test::png_bytes(img);
}

struct SealCase {
    const char* name;
    std::function<void(OfdFiles&)> change;
    QRgb colour;  // at the middle of the stamp's box
};

class OfdSeals : public testing::TestWithParam<SealCase> {};

TEST_P(OfdSeals, PictureDrawnOrLeftOutNeverRefused) {
    OfdFiles files = test::test_invoice();
    GetParam().change(files);
    const QImage page = render(files);
    EXPECT_EQ(at_mm(page, 82.5, 37.5), GetParam().colour);
    EXPECT_EQ(at_mm(page, 6.3, 24.8), kBlack);  // the rest of the page is there
    EXPECT_EQ(at_mm(page, 5, 5), kYellow);
}

const char* const kSignedValue = "Doc_0/Signs/Sign_0/SignedValue.dat";

std::function<void(OfdFiles&)> signed_value(QByteArray der) {
    return [der](OfdFiles& f) { f[kSignedValue] = der; };
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, OfdSeals,
    testing::Values(
        SealCase{"Version4", [](OfdFiles&) {}, kMagenta},
        SealCase{"Version1", signed_value(test::ses_signature_v1(magenta_png())), kMagenta},
        SealCase{"SealFileWhenNoSignedValue",
                 [](OfdFiles& f) {
                     f.erase(kSignedValue);
                     f["Doc_0/Signs/Sign_0/Seal.esl"] = test::ses_seal_v4(magenta_png());
                     f["Doc_0/Signs/Sign_0/Signature.xml"] =
                         ofd_xml("Signature", "",
                                 "<ofd:SignedInfo><ofd:StampAnnot ID=\"s\" PageRef=\"8\" "
                                 "Boundary=\"75 30 15 15\"/><ofd:Seal><ofd:BaseLoc>Seal.esl"
                                 "</ofd:BaseLoc></ofd:Seal></ofd:SignedInfo>");
                 },
                 kMagenta},
        SealCase{"PictureIsAnOfd", signed_value(test::ses_signature_v4(magenta_ofd(), "ofd")),
                 kMagenta},
        SealCase{"NotDer", signed_value("this is no seal"), kWhite},
        SealCase{"CutShort", signed_value(test::ses_signature_v4(magenta_png()).left(200)), kWhite},
        SealCase{"PictureNotAnImage", signed_value(test::ses_signature_v4("not a picture")),
                 kWhite},
        SealCase{"BrokenOfdPicture",
                 signed_value(test::ses_signature_v4(magenta_ofd().left(300), "ofd")), kWhite},
        SealCase{"SignedValueMissing", [](OfdFiles& f) { f.erase(kSignedValue); }, kWhite},
        SealCase{"StampOnAnotherPage",
                 [](OfdFiles& f) {
                     QByteArray& xml = f["Doc_0/Signs/Sign_0/Signature.xml"];
                     xml.replace("PageRef=\"8\"", "PageRef=\"9\"");
                 },
                 kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// One seal, read and decoded once, is placed into each of its boxes.
TEST(OfdSeals, OneSealIntoEveryBox) {
    for (const QByteArray& signature :
         {test::ses_signature_v4(magenta_png()), test::ses_signature_v4(magenta_ofd(), "ofd")}) {
        OfdFiles files = test::test_invoice();
        files[kSignedValue] = signature;
        files["Doc_0/Signs/Sign_0/Signature.xml"].replace(
            "</ofd:SignedInfo>",
            "<ofd:StampAnnot ID=\"s2\" PageRef=\"8\" Boundary=\"60 20 10 10\"/></ofd:SignedInfo>");
        const QImage page = render(files);
        EXPECT_EQ(at_mm(page, 82.5, 37.5), kMagenta);
        EXPECT_EQ(at_mm(page, 61, 21), kMagenta);
        EXPECT_EQ(at_mm(page, 69, 29), kMagenta);
        EXPECT_EQ(at_mm(page, 71, 25), kWhite);
    }
}

struct Damage {
    const char* name;
    std::function<void(OfdFiles&)> change;
    QRgb image_spot;  // at the middle of the image
};

class OfdResources : public testing::TestWithParam<Damage> {};

TEST_P(OfdResources, FailingFontsAndImagesLeaveTheRestIntact) {
    OfdFiles files = test::test_invoice();
    GetParam().change(files);
    const QImage page = render(files);
    EXPECT_EQ(at_mm(page, 10, 40), GetParam().image_spot);
    EXPECT_GT(ink_in(page, 5, 20, 30, 10), 2000);  // "AAA" in whichever font
    EXPECT_EQ(at_mm(page, 5, 5), kYellow);
    EXPECT_EQ(at_mm(page, 82.5, 37.5), kMagenta);
}

INSTANTIATE_TEST_SUITE_P(
    Package, OfdResources,
    testing::Values(
        Damage{"FontNotAFont", [](OfdFiles& f) { f["Doc_0/Res/square.ttf"] = "not a font"; },
               qRgb(0, 200, 0)},
        Damage{"FontFileMissing", [](OfdFiles& f) { f.erase("Doc_0/Res/square.ttf"); },
               qRgb(0, 200, 0)},
        Damage{"ImageNotAnImage", [](OfdFiles& f) { f["Doc_0/Res/green.png"] = "not a png"; },
               kWhite},
        Damage{"ImageMissing", [](OfdFiles& f) { f.erase("Doc_0/Res/green.png"); }, kWhite},
        Damage{"ImageAboveThePixelLimit",
               [](OfdFiles& f) { f["Doc_0/Res/green.png"] = test::png_header_only(60000, 60000); },
               kWhite}),
    [](const auto& info) { return std::string(info.param.name); });

// A part that Document.xml (or a page) names but the package lacks leaves out what it holds,
// like a missing font or image: what it drew is white, and the rest of the page is drawn.
struct MissingPart {
    const char* name;
    std::function<void(OfdFiles&)> change;
    Spot gone;  // where the part drew; white without it (or another colour, for a resource)
};

void PrintTo(const MissingPart& c, std::ostream* os) { *os << c.name; }

class OfdMissingParts : public testing::TestWithParam<MissingPart> {};

TEST_P(OfdMissingParts, PageDrawnWithoutThem) {
    OfdFiles files = test::test_invoice();
    GetParam().change(files);
    const QImage page = render(files);
    const Spot& gone = GetParam().gone;
    EXPECT_NE(at_mm(page, gone.x, gone.y), gone.colour) << gone.name;
    EXPECT_EQ(at_mm(page, 65, 5), qRgb(0, 100, 0));  // the page's own content
    const Spot others[] = {{"template", 5, 5, kYellow},
                           {"image", 10, 40, qRgb(0, 200, 0)},
                           {"annotation", 55, 40, qRgb(255, 128, 0)},
                           {"seal", 82.5, 37.5, kMagenta},
                           {"cmyk", 55, 5, qRgb(255, 0, 0)}};
    for (const Spot& s : others) {
        if (std::string_view(s.name) != gone.name) {
            EXPECT_EQ(at_mm(page, s.x, s.y), s.colour) << s.name;
        }
    }
}

std::function<void(OfdFiles&)> erase(const char* file) {
    return [=](OfdFiles& f) { f.erase(file); };
}

INSTANTIATE_TEST_SUITE_P(
    NamedInTheDocument, OfdMissingParts,
    testing::Values(
        MissingPart{"PublicRes", erase("Doc_0/PublicRes.xml"), {"cmyk", 55, 5, qRgb(255, 0, 0)}},
        MissingPart{
            "DocumentRes", erase("Doc_0/DocumentRes.xml"), {"image", 10, 40, qRgb(0, 200, 0)}},
        MissingPart{"PageRes",
                    [](OfdFiles& f) {
                        f["Doc_0/Pages/Page_0/Content.xml"].replace(
                            "<ofd:Content>", "<ofd:PageRes>PageRes.xml</ofd:PageRes><ofd:Content>");
                    },
                    {"none", 95, 48, kBlack}},
        MissingPart{
            "TemplatePage", erase("Doc_0/Tpls/Tpl_0/Content.xml"), {"template", 5, 5, kYellow}},
        MissingPart{"AnnotationList",
                    erase("Doc_0/Annots/Annotations.xml"),
                    {"annotation", 55, 40, qRgb(255, 128, 0)}},
        MissingPart{"PageAnnotations",
                    erase("Doc_0/Annots/Page_0/Annotation.xml"),
                    {"annotation", 55, 40, qRgb(255, 128, 0)}},
        MissingPart{
            "SignatureList", erase("Doc_0/Signs/Signatures.xml"), {"seal", 82.5, 37.5, kMagenta}},
        MissingPart{
            "Signature", erase("Doc_0/Signs/Sign_0/Signature.xml"), {"seal", 82.5, 37.5, kMagenta}},
        MissingPart{"Attachments",
                    [](OfdFiles& f) {
                        f["Doc_0/Document.xml"].replace(
                            "</ofd:Pages>",
                            "</ofd:Pages><ofd:Attachments>Attachs/Attachments.xml"
                            "</ofd:Attachments><ofd:CustomTags>Tags/CustomTags.xml"
                            "</ofd:CustomTags>");
                    },
                    {"none", 95, 48, kBlack}}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers beyond any integer where the reader counts or indexes: read without fault (the
// sanitizer build checks the conversions), and the rest of the page drawn.
TEST(OfdValues, NumbersBeyondAnyIntegerWhereTheReaderCounts) {
    OfdFiles f = test::test_invoice();
    f["Doc_0/PublicRes.xml"].replace(
        "<ofd:ColorSpace ID=\"3\" Type=\"CMYK\"/>",
        "<ofd:ColorSpace ID=\"3\" Type=\"CMYK\" BitsPerComponent=\"1e300\">"
        "<ofd:Palette><ofd:CV>0 0 0 0</ofd:CV></ofd:Palette>"
        "</ofd:ColorSpace>");
    f["Doc_0/Pages/Page_0/Content.xml"]
        .replace("DeltaX=\"g 2 10\"", "DeltaX=\"g 1e300 10\"")
        .replace("CodePosition=\"0\" CodeCount=\"1\"",
                 "CodePosition=\"1e300\" CodeCount=\"-1e300\"")
        .replace("<ofd:Glyphs>1</ofd:Glyphs>", "<ofd:Glyphs>1e300</ofd:Glyphs>")
        .replace("<ofd:FillColor Value=\"0 100 0\"/>",
                 "<ofd:FillColor ColorSpace=\"3\" Index=\"1e300\"/>");
    const QImage page = render(f);
    EXPECT_EQ(at_mm(page, 6.3, 24.8), kBlack);  // the first of "AAA"
    EXPECT_EQ(at_mm(page, 5, 5), kYellow);
}

class OfdImages : public testing::TestWithParam<const char*> {};

TEST_P(OfdImages, FormatsMuPdfReadsAreDrawn) {
    OfdFiles files = test::test_invoice();
    QImage green(16, 16, QImage::Format_RGB888);
    green.fill(QColor(0, 200, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(green.save(&buffer, GetParam()));
    files["Doc_0/Res/green.png"] = bytes;  // the name does not matter, the content does
    const QColor c = QColor(at_mm(render(files), 10, 40));
    EXPECT_LT(c.red(), 12);
    EXPECT_NEAR(c.green(), 200, 12);
    EXPECT_LT(c.blue(), 12);
}

INSTANTIATE_TEST_SUITE_P(Images, OfdImages, testing::Values("jpeg", "bmp", "tiff"));

TEST(OfdPaths, IrregularLocationsAreFound) {
    // Backslashes, "./", a leading '/', a location from the root, other letter case.
    OfdFiles f = test::test_invoice();
    f["OFD.xml"].replace("Doc_0/Document.xml", ".\\Doc_0\\DOCUMENT.xml");
    f["Doc_0/Document.xml"].replace("Pages/Page_0/Content.xml", "/Doc_0/Pages/Page_0/Content.xml");
    f["Doc_0/Document.xml"].replace("Tpls/Tpl_0/Content.xml", "Doc_0/Tpls/Tpl_0/Content.xml");
    f["Doc_0/DocumentRes.xml"].replace("green.png", "./GREEN.PNG");
    const QImage page = render(f);
    EXPECT_EQ(at_mm(page, 10, 40), qRgb(0, 200, 0));
    EXPECT_EQ(at_mm(page, 5, 5), kYellow);
}

TEST(OfdPaths, FoldersWithSpacesAndEscapedCharacters) {
    // A resource folder named "Images & Fonts", written "Images &amp; Fonts" in the XML.
    OfdFiles f = test::test_invoice();
    for (const char* file : {"square.ttf", "green.png"})
        f["Doc_0/Images & Fonts/" + std::string(file)] =
            f.extract("Doc_0/Res/" + std::string(file)).mapped();
    for (const char* res : {"Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml"})
        f[res].replace("BaseLoc=\"Res\"", "BaseLoc=\"Images &amp; Fonts\"");
    const QImage page = render(f);
    EXPECT_EQ(at_mm(page, 10, 40), qRgb(0, 200, 0));
    EXPECT_EQ(at_mm(page, 6.3, 24.8), kBlack);  // the embedded glyph
}

struct BadCase {
    const char* name;
    std::function<QByteArray()> make;
    const char* reason;  // part of the refusal
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const SealCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class OfdRefusals : public testing::TestWithParam<BadCase> {};

TEST_P(OfdRefusals, SayWhy) {
    test::UnicodeDir dir;
    const QString path = write_ofd(dir, GetParam().make());
    QString reason;
    try {
        ofd_to_image(path);
        ADD_FAILURE() << "no ImportError";
    } catch (const ImportError& e) {
        reason = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().reason))) << reason.toStdString();
}

std::function<QByteArray()> invoice_with(std::function<void(OfdFiles&)> change) {
    return [change] {
        OfdFiles f = test::test_invoice();
        change(f);
        return test::zip_bytes(f);
    };
}

std::function<void(OfdFiles&)> replace(const char* file, const char* from, const char* to) {
    return [=](OfdFiles& f) { f[file].replace(from, to); };
}

const char* const kDocument = "Doc_0/Document.xml";
const char* const kContent = "Doc_0/Pages/Page_0/Content.xml";

INSTANTIATE_TEST_SUITE_P(
    Packages, OfdRefusals,
    testing::Values(
        BadCase{"NotAZip", [] { return QByteArray("plain text, not an archive"); }, "不是 OFD"},
        BadCase{"EmptyFile", [] { return QByteArray(); }, "不是 OFD"},
        BadCase{"NoOfdXml", invoice_with([](OfdFiles& f) { f.erase("OFD.xml"); }), "OFD.xml"},
        BadCase{"OfdXmlOfSomethingElse",
                invoice_with([](OfdFiles& f) { f["OFD.xml"] = "<html><body/></html>"; }),
                "OFD.xml"},
        BadCase{"MalformedXml", invoice_with([](OfdFiles& f) {
                    f[kDocument] = "<ofd:Document><ofd:Pages></ofd:Document>";
                }),
                "Document.xml"},
        BadCase{"PageContentMissing", invoice_with([](OfdFiles& f) { f.erase(kContent); }),
                "Content.xml"},
        BadCase{
            "NoPages",
            invoice_with(replace(kDocument,
                                 "<ofd:Page ID=\"8\" BaseLoc=\"Pages/Page_0/Content.xml\"/>", "")),
            "没有页面"},
        BadCase{
            "NoPhysicalBox",
            invoice_with(replace(kDocument, "<ofd:PhysicalBox>0 0 100 50</ofd:PhysicalBox>", "")),
            "PhysicalBox"},
        BadCase{"ZeroWidth", invoice_with(replace(kDocument, "0 0 100 50", "0 0 0 50")),
                "尺寸无效"},
        BadCase{"NegativeHeight", invoice_with(replace(kDocument, "0 0 100 50", "0 0 100 -5")),
                "尺寸无效"},
        BadCase{"AboveThePixelLimit",
                invoice_with(replace(kDocument, "0 0 100 50", "0 0 2000 2000")),
                "23622 × 23622 像素，超过 178,956,970"},
        BadCase{"EntryExpandsPastTheCap",
                [] {
                    OfdFiles f = test::test_invoice();
                    f.erase(kContent);
                    return test::zip_bytes(f, {kContent, (qint64(256) << 20) + 1});
                },
                "256 MB"},
        BadCase{"LocationLeavesThePackage",
                invoice_with(replace(kDocument, "BaseLoc=\"Pages/Page_0/Content.xml\"",
                                     "BaseLoc=\"../../../etc/passwd\"")),
                "包外"},
        BadCase{"TemplateRefersToItself",
                invoice_with(replace("Doc_0/Tpls/Tpl_0/Content.xml", "<ofd:Content>",
                                     "<ofd:Template TemplateID=\"7\"/><ofd:Content>")),
                "循环"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plenvor

/*
 * Builds made-up invoices from a seed and renders them as page images, PDFs, OFD packages,
 * simulated scans and simulated photos. sample_invoice fills the record, and the renderers take
 * that record as input. The wording and positions come from labels and the QR modules from
 * qr_matrix, which both paint_page and invoice_ofd use, so a change there reaches the drawn and
 * the OFD versions alike. The PDF functions and invoice_page draw through paint_page in
 * millimetres, after scaling their painter to suit the device. invoice_scan and invoice_photo
 * start from the finished invoice_page image and distort it.
 */
#include "synthetic/sample_invoices.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <zlib.h>

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>
#include <map>
#include <random>
#include <vector>

namespace plenvor::synthetic {

namespace {

// The QR code ends at y = 6 + 24 = 30 mm, above the frame that paint_page draws from y = 36.
// Moving or enlarging it has to keep that gap.
constexpr double kPageW = 240, kPageH = 140;  // mm
constexpr double kQrX = 8, kQrY = 6, kQrSize = 24;

// One run of page text. The size is a character height, not a font size: both paint_page and
// invoice_ofd multiply it by 1.3 to get the em size, and the two factors must stay equal for the
// outputs to match.
struct Label {
    double x, y, size;  // mm: the baseline's start, the character height
    QString text;
};

// Works in whole fen, so no rounding occurs. Commas go in from the right: 123456789 fen gives
// "1234567", then "1234,567", then "1,234,567", and finally "¥1,234,567.89". Stopping at i > 0
// keeps a three-digit amount from getting a leading comma.
QString yuan(qint64 fen) {
    QString s = QString::number(fen / 100);
    for (int i = int(s.size()) - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
    return QStringLiteral("¥") + s + QStringLiteral(".%1").arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Month and day are padded to two digits, so 5 March 2024 reads 2024年03月05日.
QString chinese_date(const QDate& d) {
    return QStringLiteral("%1年%2月%3日")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

// Railway tickets have a layout of their own and return early. The two VAT kinds share the table
// below and differ in the title and the block at the top right.
std::vector<Label> labels(const SampleInvoice& s) {
    std::vector<Label> l;
    const double big = 6, small = 3.2;
    if (s.kind == InvoiceKind::Railway) {
        l.push_back({80, 14, big, QStringLiteral("电子发票（铁路电子客票）")});
        l.push_back({150, 26, small, QStringLiteral("发票号码：") + s.number});
        l.push_back({150, 32, small, QStringLiteral("开票日期：") + chinese_date(s.date)});
        l.push_back({40, 50, 5, QStringLiteral("北京南站  G123  上海虹桥站")});
        l.push_back({40, 62, small, QStringLiteral("票价：") + yuan(s.total_fen)});
        l.push_back({40, 74, small, QStringLiteral("购买方名称：") + s.buyer});
        return l;
    }
    const bool old = s.kind == InvoiceKind::OldVat;
    l.push_back(
        {75, 14, big,
         old ? QStringLiteral("增值税电子普通发票") : QStringLiteral("电子发票（普通发票）")});
    // The top-right lines stack 6 mm apart from here. With a code line, number and date land at y
    // = 16 and 22 and the check code at 28; without one, number and date move up to 10 and 16.
    double y = 10;
    if (old) l.push_back({160, y, small, QStringLiteral("发票代码：") + s.code}), y += 6;
    l.push_back({160, y, small, QStringLiteral("发票号码：") + s.number}), y += 6;
    l.push_back({160, y, small, QStringLiteral("开票日期：") + chinese_date(s.date)}), y += 6;
    if (old) l.push_back({160, y, small, QStringLiteral("校 验 码：") + s.check_code});
    l.push_back({8, 42, small, QStringLiteral("购买方")});
    l.push_back({22, 42, small, QStringLiteral("名称：") + s.buyer});
    l.push_back({122, 42, small, QStringLiteral("销售方")});
    l.push_back({136, 42, small, QStringLiteral("名称：") + s.seller});
    l.push_back({20, 58, small, QStringLiteral("项目名称")});
    l.push_back({120, 58, small, QStringLiteral("金额")});
    l.push_back({160, 58, small, QStringLiteral("税率")});
    l.push_back({190, 58, small, QStringLiteral("税额")});
    l.push_back({20, 66, small, QStringLiteral("*信息技术服务*软件维护")});
    l.push_back({120, 66, small, QString::number(double(s.amount_fen) / 100, 'f', 2)});
    l.push_back({160, 66, small, QStringLiteral("6%")});
    l.push_back({190, 66, small, QString::number(double(s.tax_fen) / 100, 'f', 2)});
    l.push_back({20, 96, small, QStringLiteral("合  计")});
    l.push_back({120, 96, small, yuan(s.amount_fen)});
    l.push_back({190, 96, small, yuan(s.tax_fen)});
    l.push_back({20, 106, small, QStringLiteral("价税合计（大写）")});
    l.push_back({60, 106, small, QStringLiteral("⊗ 壹仟圆整")});
    l.push_back({150, 106, small, QStringLiteral("（小写）") + yuan(s.total_fen)});
    return l;
}

// With no margin and a requested size of 0 x 0, the matrix has one cell per QR module. Callers
// rely on this: they scale the whole matrix to kQrSize and add no quiet zone, which the white page
// around it supplies.
ZXing::BitMatrix qr_matrix(const SampleInvoice& s) {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setMargin(0);
    writer.setEccLevel(2);  // M, as invoices use
    return writer.encode(s.payload(), 0, 0);
}

// Draws in millimetres: the painter's unit must be 1 mm.
void paint_page(QPainter& p, const SampleInvoice& s) {
    p.fillRect(QRectF(0, 0, kPageW, kPageH), Qt::white);
    const ZXing::BitMatrix qr = qr_matrix(s);
    // The printed size stays 24 mm whatever the payload length; a longer payload only makes the
    // modules smaller. A 29-module code, for example, gets modules of about 0.83 mm.
    const double module = kQrSize / qr.width();
    for (int y = 0; y < qr.height(); ++y)
        for (int x = 0; x < qr.width(); ++x)
            if (qr.get(x, y))
                p.fillRect(QRectF(kQrX + x * module, kQrY + y * module, module, module), Qt::black);
    p.setPen(QPen(QColor(150, 90, 40), 0.3));
    p.drawRect(QRectF(6, 36, 228, 76));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // Pixel sizes are integers, while the em sizes needed here are fractions of a few millimetres.
    // The font is therefore set large and shrunk per label: a 3.2 mm label scales by 0.0416,
    // giving an em of 4.16 mm.
    font.setPixelSize(100);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const Label& l : labels(s)) {
        // Saving and restoring keeps one label's shift and scale from adding to the next one's.
        p.save();
        p.translate(l.x, l.y);
        p.scale(l.size / 100 * 1.3, l.size / 100 * 1.3);  // character height to em size
        p.drawText(QPointF(0, 0), l.text);
        p.restore();
    }
}

// The first digit is never 0, so the text keeps its full length even if read as a number: a draw
// of 0 to 8 becomes 1 to 9, and a draw of 9 wraps to 1. Each digit takes one draw from the
// distribution.
std::string digits(std::mt19937& rng, int n) {
    std::string s;
    std::uniform_int_distribution<int> d(0, 9);
    for (int i = 0; i < n; ++i) s += char('0' + (i == 0 ? 1 + d(rng) % 9 : d(rng)));
    return s;
}

// Covers the characters <, >, & and the double quote, whose entities are valid in XML too. Text
// from an invoice or label must pass through here, since xml() inserts its body as it is.
QString escape(const QString& s) { return s.toHtmlEscaped(); }

// A ZIP archive of `files`, stored without compression.
QByteArray zip(const std::map<std::string, QByteArray>& files) {
    // Local entries go straight to `out` while their directory records gather in `central`,
    // because the directory has to follow all the file data. Counts and name lengths are 16-bit
    // and sizes and offsets 32-bit, so the archive must stay within those limits.
    QByteArray out, central;
    // ZIP fields are little-endian, so the value is converted before its bytes are copied; this
    // gives the same file on a host of either byte order.
    const auto u16 = [](QByteArray& b, quint16 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&v), 2);
    };
    const auto u32 = [](QByteArray& b, quint32 v) {
        v = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&v), 4);
    };
    for (const auto& [name, data] : files) {
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // Taken before the local header is written, because the directory must point at the
        // header's first byte. If the first file has a one-letter name and 10 bytes of data, it
        // fills 30 + 1 + 10 = 41 bytes, and the second file's offset is 41.
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0x800), u16(out, 0), u16(out, 0), u16(out, 0);
        // The compressed and uncompressed sizes are equal because the data is stored as it is.
        u32(out, crc), u32(out, quint32(data.size())), u32(out, quint32(data.size()));
        u16(out, quint16(name.size())), u16(out, 0);
        out.append(name.data(), qsizetype(name.size()));
        out.append(data);
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0x800);
        u16(central, 0), u16(central, 0), u16(central, 0);
        u32(central, crc), u32(central, quint32(data.size())), u32(central, quint32(data.size()));
        u16(central, quint16(name.size())), u16(central, 0), u16(central, 0), u16(central, 0);
        u16(central, 0), u32(central, 0), u32(central, offset);
        central.append(name.data(), qsizetype(name.size()));
    }
    // Must be read before the directory is appended, as the end record gives the position where
    // the directory starts.
    const quint32 central_at = quint32(out.size());
    out.append(central);
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, quint16(files.size()));
    u16(out, quint16(files.size())), u32(out, quint32(central.size())), u32(out, central_at);
    u16(out, 0);
    return out;
}

// `root` is used in both the opening and the closing tag, so it must be a bare element name
// without attributes. `body` is markup already and is not escaped here.
QByteArray xml(const QString& root, const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:") + root +
            QStringLiteral(" xmlns:ofd=\"http://www.ofdspec.org/2016\">") + body +
            QStringLiteral("</ofd:") + root + QLatin1Char('>'))
        .toUtf8();
}

// Adds one random offset per pixel to all three channels, so the grain changes brightness and not
// the size of the colour differences, except where a channel is clamped. The image must have three
// bytes per pixel and `strength` must not be negative. Without the clamp, 255 + 8 would wrap round
// to 7.
QImage with_grain(QImage img, unsigned seed, int strength) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> n(-strength, strength);
    for (int y = 0; y < img.height(); ++y) {
        // Rows are fetched one by one because QImage may pad them to a 32-bit boundary.
        uchar* row = img.scanLine(y);
        for (int x = 0; x < img.width() * 3; x += 3) {
            const int g = n(rng);
            for (int c = 0; c < 3; ++c) row[x + c] = uchar(std::clamp(row[x + c] + g, 0, 255));
        }
    }
    return img;
}

}  // namespace

// Fields are told apart by position, so the empty ones must keep their commas. OldVat carries the
// amount before tax, while Digital and Railway carry the total. A kind outside the enumerators
// gives an empty string.
std::string SampleInvoice::payload() const {
    const std::string date_text = date.toString(QStringLiteral("yyyyMMdd")).toStdString();
    // Unlike yuan(), this writes no thousands separators, since a comma would split the field:
    // 123456 fen becomes "1234.56".
    const auto money = [](qint64 fen) {
        return QString::number(double(fen) / 100, 'f', 2).toStdString();
    };
    switch (kind) {
        case InvoiceKind::OldVat:
            return "01,04," + code.toStdString() + "," + number.toStdString() + "," +
                   money(amount_fen) + "," + date_text + "," + check_code.toStdString() + ",8C3A,";
        case InvoiceKind::Digital:
            return "01,32,," + number.toStdString() + "," + money(total_fen) + "," + date_text +
                   ",,B7F2";
        case InvoiceKind::Railway:
            return "01,10," + number.toStdString() + "," + money(total_fen) + "," + date_text +
                   ",5D0E";
    }
    return {};
}

// The fields draw from one generator in sequence, so adding, removing or reordering a draw changes
// the later fields for existing seeds. `code` and `check_code` are filled for OldVat only.
SampleInvoice sample_invoice(InvoiceKind kind, unsigned seed) {
    // Adding the kind gives the same seed a different generator state for each kind. The unsigned
    // multiplication may wrap, which is well defined.
    std::mt19937 rng(seed * 2654435761u + unsigned(kind));
    static const char* const kSellers[] = {"北京云图科技有限公司", "上海申达物流有限公司",
                                           "广州南方餐饮管理有限公司", "深圳市华创电子有限公司"};
    static const char* const kBuyers[] = {"杭州明远软件有限公司", "成都蜀光文化传媒有限公司",
                                          "武汉长江建设工程有限公司"};
    SampleInvoice s;
    s.kind = kind;
    s.number = QString::fromStdString(digits(rng, kind == InvoiceKind::OldVat ? 8 : 20));
    if (kind == InvoiceKind::OldVat) {
        s.code = QString::fromStdString(digits(rng, 12));
        s.check_code = QString::fromStdString(digits(rng, 20));
    }
    // The range runs from 2023-01-01 to 2024-12-01, both included.
    s.date = QDate(2023, 1, 1).addDays(std::uniform_int_distribution<int>(0, 700)(rng));
    s.amount_fen = std::uniform_int_distribution<qint64>(100, 2'000'000)(rng);
    // Integer division drops the fraction of a fen: 1999 fen gives 119, not 119.94. The total is
    // then summed from the rounded tax, so amount + tax = total holds exactly.
    s.tax_fen = kind == InvoiceKind::Railway ? 0 : s.amount_fen * 6 / 100;
    s.total_fen = s.amount_fen + s.tax_fen;
    // The moduli 4 and 3 have to match the lengths of the two name arrays.
    s.seller = QString::fromUtf8(kSellers[rng() % 4]);
    s.buyer = QString::fromUtf8(kBuyers[rng() % 3]);
    return s;
}

// The pixel size is rounded down: at 300 dpi the 240 x 140 mm page becomes 2834 x 1653 pixels. The
// painter still uses the exact scale, so positions stay true and only a fraction of a pixel is
// lost at the edges.
QImage invoice_page(const SampleInvoice& s, int dpi) {
    const double px = dpi / 25.4;
    QImage img(int(kPageW * px), int(kPageH * px), QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px, px);
    paint_page(p, s);
    return img;
}

QByteArray invoice_pdf(const SampleInvoice& s) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter first and the writer second, which completes the PDF in
        // `bytes` before it is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(kPageW, kPageH), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // The resolution must agree with the scale given to the painter below: 300 units per inch
        // divided by 25.4 makes one unit 1 mm, as paint_page requires.
        writer.setResolution(300);
        QPainter p(&writer);
        p.scale(300 / 25.4, 300 / 25.4);
        paint_page(p, s);
    }
    return bytes;
}

namespace {

// Draws a goods list page without a QR code or invoice number. The painter must be in millimetres,
// so the font's pixel size of 5 means 5 mm here.
void paint_continuation(QPainter& p) {
    p.fillRect(QRectF(0, 0, kPageW, kPageH), Qt::white);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(5);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(60, 20), QStringLiteral("销售货物或者提供应税劳务清单"));
    p.drawText(QPointF(20, 40), QStringLiteral("序号  货物名称  规格型号  单位  数量  单价  金额"));
    p.drawText(QPointF(20, 50), QStringLiteral("1  办公用纸  A4  箱  3  120.00  360.00"));
}

}  // namespace

// A null entry stands for a continuation page, so invoices and goods lists can be mixed in any
// order. Both page functions set their own font and pen and depend on nothing left by the page
// before.
QByteArray invoices_pdf(const std::vector<const SampleInvoice*>& pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(kPageW, kPageH), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        QPainter p(&writer);
        p.scale(300 / 25.4, 300 / 25.4);
        for (size_t i = 0; i < pages.size(); ++i) {
            // The writer already has its first page open, so a new one is started only between
            // entries.
            if (i > 0) writer.newPage();
            if (pages[i])
                paint_page(p, *pages[i]);
            else
                paint_continuation(p);
        }
    }
    return bytes;
}

// Collects the package's files by path and zips them. With `tags`, the invoice fields are also
// written as structured XML, which Document.xml links to; the link and the two tag files depend on
// the same flag and must stay together.
QByteArray invoice_ofd(const SampleInvoice& s, bool tags) {
    std::map<std::string, QByteArray> f;
    f["OFD.xml"] = xml(QStringLiteral("OFD"),
                       QStringLiteral("<ofd:DocBody><ofd:DocInfo><ofd:DocID>s</ofd:DocID>"
                                      "</ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>"
                                      "</ofd:DocBody>"));
    f["Doc_0/Document.xml"] =
        xml(QStringLiteral("Document"),
            QStringLiteral("<ofd:CommonData><ofd:MaxUnitID>999</ofd:MaxUnitID><ofd:PageArea>"
                           "<ofd:PhysicalBox>0 0 %1 %2</ofd:PhysicalBox></ofd:PageArea>"
                           "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes></ofd:CommonData>"
                           "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/>"
                           "</ofd:Pages>")
                    .arg(kPageW)
                    .arg(kPageH) +
                (tags ? QStringLiteral("<ofd:CustomTags>Tags/CustomTags.xml</ofd:CustomTags>")
                      : QString()));
    f["Doc_0/PublicRes.xml"] =
        xml(QStringLiteral("Res"),
            QStringLiteral("<ofd:Fonts><ofd:Font ID=\"2\" FontName=\"宋体\" FamilyName=\"宋体\"/>"
                           "</ofd:Fonts><ofd:MultiMedias><ofd:MultiMedia ID=\"3\" Type=\"Image\" "
                           "Format=\"PNG\"><ofd:MediaFile>qr.png</ofd:MediaFile></ofd:MultiMedia>"
                           "</ofd:MultiMedias>"));
    const ZXing::BitMatrix qr = qr_matrix(s);
    // One pixel per module is enough, because the ImageObject below stretches the picture to its
    // size in millimetres.
    QImage qr_img(qr.width(), qr.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < qr.height(); ++y)
        for (int x = 0; x < qr.width(); ++x) qr_img.setPixel(x, y, qr.get(x, y) ? 0 : 0xffffffff);
    QByteArray png;
    QBuffer png_buffer(&png);
    png_buffer.open(QIODevice::WriteOnly);
    qr_img.save(&png_buffer, "PNG");
    f["Doc_0/qr.png"] = png;
    // The CTM scales the image's unit square to 24 x 24 mm. ResourceID 3 refers to the MultiMedia
    // entry in PublicRes.xml, just as Font 2 in the text objects refers to the font there.
    QString body = QStringLiteral(
                       "<ofd:ImageObject ID=\"10\" Boundary=\"%1 %2 %3 %3\" CTM=\"%3 0 0 %3 0 0\" "
                       "ResourceID=\"3\"/>")
                       .arg(kQrX)
                       .arg(kQrY)
                       .arg(kQrSize);
    // Text objects continue after the image's ID 10. IDs must not repeat within the document or
    // pass the MaxUnitID of 999.
    int id = 11;
    for (const Label& l : labels(s)) {
        // The box starts one em above the baseline and the text sits one em down inside it, so it
        // lands on the label's y. For size 3.2 at y = 26, the em is 4.16, the top is 21.84 and the
        // baseline is again 26. The label text is substituted last, so a percent sign in it, as in
        // "6%", cannot be taken for a placeholder.
        const double em = l.size * 1.3;
        body += QStringLiteral(
                    "<ofd:TextObject ID=\"%1\" Boundary=\"%2 %3 %4 %5\" Font=\"2\" "
                    "Size=\"%6\"><ofd:TextCode X=\"0\" Y=\"%6\">%7</ofd:TextCode>"
                    "</ofd:TextObject>")
                    .arg(id++)
                    .arg(l.x)
                    .arg(l.y - em)
                    .arg(em * l.text.size())
                    .arg(em * 1.5)
                    .arg(em)
                    .arg(escape(l.text));
    }
    f["Doc_0/Pages/Page_0/Content.xml"] =
        xml(QStringLiteral("Page"), QStringLiteral("<ofd:Content><ofd:Layer ID=\"4\">") + body +
                                        QStringLiteral("</ofd:Layer></ofd:Content>"));
    if (tags) {
        f["Doc_0/Tags/CustomTags.xml"] =
            xml(QStringLiteral("CustomTags"),
                QStringLiteral("<ofd:CustomTag TypeID=\"invoice\"><ofd:FileLoc>CustomTag.xml"
                               "</ofd:FileLoc></ofd:CustomTag>"));
        const auto money = [](qint64 fen) { return QString::number(double(fen) / 100, 'f', 2); };
        // The values go in through a single arg call, which replaces all the markers in one pass,
        // so a seller name containing something like "%1" stays untouched.
        f["Doc_0/Tags/CustomTag.xml"] =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fp:eInvoice "
                "xmlns:fp=\"http://www.example.com/einvoice\"><fp:InvoiceCode>%1"
                "</fp:InvoiceCode><fp:InvoiceNo>%2</fp:InvoiceNo><fp:IssueDate>%3"
                "</fp:IssueDate><fp:TaxExclusiveTotalAmount>%4"
                "</fp:TaxExclusiveTotalAmount><fp:TaxTotalAmount>%5</fp:TaxTotalAmount>"
                "<fp:TaxInclusiveTotalAmount>%6</fp:TaxInclusiveTotalAmount>"
                "<fp:SellerName>%7</fp:SellerName></fp:eInvoice>")
                .arg(s.code, s.number, s.date.toString(Qt::ISODate), money(s.amount_fen),
                     money(s.tax_fen), money(s.total_fen), escape(s.seller))
                .toUtf8();
    }
    return zip(f);
}

// Places the invoice on an A4 sheet of slightly yellowish white, a little shifted and turned
// according to the seed, then adds grain. At 0.86 the 240 mm page is 206.4 mm wide and fits the
// 210 mm sheet.
QImage invoice_scan(const SampleInvoice& s, int dpi, unsigned seed) {
    const double px = dpi / 25.4;
    QImage img(int(210 * px), int(297 * px), QImage::Format_RGB888);
    img.fill(QColor(246, 245, 240));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(px, px);
        // The image is drawn 14 units in, which is 12.04 mm after the 0.86 scale and cancels the
        // -12. Before the turn, the left edge therefore lies about 0 to 4 mm from the sheet's edge
        // and the top 12 to 18 mm down.
        p.translate(-12.0 + seed % 5, 12.0 + seed % 7);
        // Gives one of five angles from -0.8 to 0.8 degrees in steps of 0.4.
        p.rotate(-0.8 + 0.4 * double(seed % 5));
        p.scale(0.86, 0.86);  // the invoice printed on A4, as printers fit it
        QImage page = invoice_page(s, dpi);
        p.drawImage(QRectF(14, 0, kPageW, kPageH), page);
    }
    return with_grain(std::move(img), seed, 6);
}

// Warps the page onto an uneven quadrilateral on a grey background, shades it, softens it and adds
// grain. The softening shrinks the picture to 2400 x 1800 and enlarges it again; `img.size()`
// there is still the original size, as the assignment happens last.
QImage invoice_photo(const SampleInvoice& s, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-120, 120);
    const QImage page = invoice_page(s, 300);
    QImage img(3200, 2400, QImage::Format_RGB888);
    img.fill(QColor(120, 118, 112));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        QPolygonF quad;
        // With at most 120 pixels of jitter, the corners stay between 80 and 3120 across and 130
        // and 2270 down, so the whole page remains inside the 3200 x 2400 picture.
        quad << QPointF(300 + jitter(rng), 350 + jitter(rng))
             << QPointF(2900 + jitter(rng), 250 + jitter(rng))
             << QPointF(3000 + jitter(rng), 2050 + jitter(rng))
             << QPointF(200 + jitter(rng), 2150 + jitter(rng));
        // Moving the list on by two pairs the page's top-left with the quadrilateral's
        // bottom-right, a half turn. Both lists must run in the same order round the page, or the
        // mapping would mirror or fold it.
        if (seed % 2) std::rotate(quad.begin(), quad.begin() + 2, quad.end());  // upside down
        QPolygonF corners;  // four points: QPolygonF(QRectF) closes the outline with a fifth
        corners << QPointF(0, 0) << QPointF(page.width(), 0) << QPointF(page.width(), page.height())
                << QPointF(0, page.height());
        QTransform t;
        QTransform::quadToQuad(corners, quad, t);
        p.setTransform(t);
        p.drawImage(0, 0, page);
        // Back to photo pixels, so that the light falls on the background as well as the page.
        p.resetTransform();
        // Light from one side.
        QLinearGradient light(0, 0, 3200, 2400);
        // The shading grows from nothing at the top left to black at 60/255, about 24 percent, at
        // the bottom right.
        light.setColorAt(0, QColor(255, 255, 255, 0));
        light.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(img.rect(), light);
    }
    // Softness of a phone lens: a box blur of one pixel each way, by halving and back.
    img = img.scaled(img.width() * 3 / 4, img.height() * 3 / 4, Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation)
              .scaled(img.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The grain comes after the softening, which would otherwise smooth it away.
    return with_grain(std::move(img), seed, 8);
}

}  // namespace plenvor::synthetic

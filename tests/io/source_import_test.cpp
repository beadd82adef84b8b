// Opening chosen files: the extension rule, the image route and the PDF route.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QtEndian>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/resize.h"
#include "fixtures.h"
#include "io/source_import.h"
#include "tests/common/photo.h"

namespace plenvor {
namespace {

using test::UnicodeDir;

QString reason_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ImportError& e) {
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "no ImportError";
    return {};
}

// Mean per-channel difference between two RGB888 images of the same size.
double mean_diff(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            sum += std::abs(a.constScanLine(y)[i] - b.constScanLine(y)[i]);
    return sum / (double(a.width()) * a.height() * 3);
}

QRgb pixel(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xff000000u; }

// --- The extension rule and the texts -------------------------------------------------------

struct ExtensionCase {
    const char* path;
    const char* ext;
};

class ExtensionRule : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionRule, LastDotLowerCasedLeadingDotsIgnored) {
    EXPECT_EQ(file_extension(QString::fromUtf8(GetParam().path)),
              QString::fromUtf8(GetParam().ext));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ExtensionRule,
    testing::Values(ExtensionCase{"/tmp/a/invoice.pdf", ".pdf"},
                    ExtensionCase{"/tmp/a/扫描 件.PDF", ".pdf"},
                    ExtensionCase{"/tmp/a/x.pdf.bak", ".bak"}, ExtensionCase{"/tmp/a/.pdf", ""},
                    ExtensionCase{"/tmp/a/..pdf", ""}, ExtensionCase{"/tmp/a/.hidden.PNG", ".png"},
                    ExtensionCase{"/tmp/a.dir/noext", ""}, ExtensionCase{"/tmp/a/trailing.", "."},
                    ExtensionCase{"relative/照片.JPeG", ".jpeg"}));

TEST(SourceTexts, KindLabelFilterAndFailureText) {
    EXPECT_EQ(source_kind(".pdf"), SourceKind::Pdf);
    EXPECT_EQ(source_kind(file_extension("/a/电子发票.OfD")), SourceKind::Ofd);
    EXPECT_EQ(source_kind(".ofd.zip"), SourceKind::Image);
    EXPECT_EQ(source_kind(""), SourceKind::Image);
    EXPECT_EQ(source_label(QStringLiteral("/home/u/发票 1.PDF"), SourceKind::Pdf),
              QStringLiteral("发票 1.PDF [PDF]"));
    EXPECT_EQ(source_label(QStringLiteral("/home/u/发票 2.ofd"), SourceKind::Ofd),
              QStringLiteral("发票 2.ofd [OFD]"));
    EXPECT_EQ(source_label(QStringLiteral("/home/u/票.png"), SourceKind::Image),
              QStringLiteral("票.png"));
    // Several pages: the first alone says how many there are; a page of its own says which.
    EXPECT_EQ(source_label(QStringLiteral("/u/发票.pdf"), SourceKind::Pdf, 3),
              QStringLiteral("发票.pdf [PDF 共3页]"));
    EXPECT_EQ(source_label(QStringLiteral("/u/发票.ofd"), SourceKind::Ofd, 1),
              QStringLiteral("发票.ofd [OFD]"));
    EXPECT_EQ(page_label(QStringLiteral("/u/发票.pdf"), SourceKind::Pdf, 1, 3),
              QStringLiteral("发票.pdf [PDF] 第2/3页"));
    EXPECT_EQ(page_label(QStringLiteral("/u/发票.ofd"), SourceKind::Ofd, 0, 1),
              QStringLiteral("发票.ofd [OFD]"));
    EXPECT_EQ(import_filter(),
              QStringLiteral(
                  "图片/PDF (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf *.ofd);;所有文件 (*.*)"));
    EXPECT_EQ(open_failure_text(QStringLiteral("/a/b.png"), QStringLiteral("坏了")),
              QStringLiteral("无法打开:\n/a/b.png\n坏了"));
}

// --- The image route ------------------------------------------------------------------------

// Four colour blocks, so a swapped channel, a flip or a turn shows.
QImage quadrants(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(250, 250, 250));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x < w / 2 && y < h / 2) img.setPixelColor(x, y, QColor(220, 20, 30));
            if (x >= w / 2 && y >= h / 2) img.setPixelColor(x, y, QColor(20, 40, 200));
            if (x < w / 2 && y >= h / 2) img.setPixelColor(x, y, QColor(10, 10, 10));
        }
    return img;
}

struct FormatCase {
    const char* name;
    const char* file;                             // written under this name
    std::function<QImage(const QString&)> write;  // writes the file, returns the expected pixels
    double tolerance;                             // mean difference allowed; 0 means identical
};

class ImageFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(ImageFormats, DecodeToRgb888ByContent) {
    UnicodeDir dir;
    const QString path = dir.path(QString::fromUtf8(GetParam().file));
    const QImage expected = GetParam().write(path);
    const QImage img = open_source_image(path);
    ASSERT_EQ(img.format(), QImage::Format_RGB888);
    ASSERT_EQ(img.size(), expected.size());
    EXPECT_LE(mean_diff(img, expected.convertToFormat(QImage::Format_RGB888)),
              GetParam().tolerance);
}

std::function<QImage(const QString&)> qt_writes(const char* format, int quality = -1,
                                                QImage::Format as = QImage::Format_RGB888) {
    return [=](const QString& path) {
        const QImage img = quadrants(67, 45).convertToFormat(as);
        test::save_image(img, path, format, quality);
        return img;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImageFormats,
    testing::Values(
        FormatCase{"Png", "扫描 😀.png", qt_writes("png"), 0},
        FormatCase{"PngNamedJpg", "really a png.jpg", qt_writes("png"), 0},
        // Noise makes the encoder use every row filter (Sub, Up, Average, Paeth).
        FormatCase{"NoisyPng", "noisy.png",
                   [](const QString& path) {
                       const QImage img = test::noisy_page(301, 203, 40);
                       test::save_image(img, path, "png");
                       return img;
                   },
                   0},
        FormatCase{"NoisyPngWithAlpha", "noisy alpha.png",
                   [](const QString& path) {
                       const QImage rgb = test::noisy_page(257, 131, 40);
                       QImage img(rgb.size(), QImage::Format_ARGB32);
                       for (int y = 0; y < img.height(); ++y)
                           for (int x = 0; x < img.width(); ++x)
                               img.setPixel(x, y,
                                            (rgb.pixel(x, y) & 0xffffff) | uint(x & 0xff) << 24);
                       test::save_image(img, path, "png");
                       return rgb;  // the stored colours, whatever their alpha
                   },
                   0},
        FormatCase{"JpegNamedPng", "really a jpeg.png", qt_writes("jpeg", 95), 3},
        FormatCase{"Jpeg", "照片 📷.jpg", qt_writes("jpeg", 95), 3},
        FormatCase{"GreyJpeg", "grey.jpg", qt_writes("jpeg", 95, QImage::Format_Grayscale8), 3},
        FormatCase{"GreyPng", "grey.png", qt_writes("png", -1, QImage::Format_Grayscale8), 0},
        FormatCase{"Grey16Png", "grey16.png", qt_writes("png", -1, QImage::Format_Grayscale16), 0},
        FormatCase{"Rgb16Png", "rgb16.png", qt_writes("png", -1, QImage::Format_RGBX64), 0},
        FormatCase{"PalettePng", "palette.png", qt_writes("png", -1, QImage::Format_Indexed8), 0},
        FormatCase{"MonoPng", "mono.png",
                   [](const QString& path) {
                       const QImage img = quadrants(67, 45).convertToFormat(QImage::Format_Mono);
                       test::save_image(img, path, "png");
                       return img;
                   },
                   0},
        FormatCase{"Bmp", "位图.bmp", qt_writes("bmp"), 0},
        FormatCase{"Tiff", "图 像.tif", qt_writes("tiff"), 0},
        FormatCase{"TiffWithoutExtension", "scan", qt_writes("tiff"), 0},
        FormatCase{"Webp", "web.webp", qt_writes("webp", 100), 3},
        FormatCase{"MultiPageTiffFirstPage", "pages.tiff",
                   [](const QString& path) {
                       const QImage first = quadrants(40, 30);
                       test::write_tiff_pages(path, {first, test::solid(50, 50, Qt::green)});
                       return first;
                   },
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageRoute, TransparentPixelsKeepTheirStoredColour) {
    UnicodeDir dir;
    // Alpha channel: fully transparent red next to opaque blue.
    QImage rgba(4, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(255, 0, 0, 0));
    rgba.setPixel(1, 0, qRgba(0, 0, 255, 255));
    rgba.setPixel(2, 0, qRgba(0, 255, 0, 0));
    rgba.setPixel(3, 0, qRgba(0, 0, 0, 0));
    test::save_image(rgba, dir.path("alpha.png"), "png");
    // Palette with a tRNS entry: the transparent index stores yellow.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(255, 255, 0, 0), qRgba(0, 0, 0, 255)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    test::save_image(indexed, dir.path("trns.png"), "png");

    const QImage a = decode_image_file(dir.path("alpha.png"));
    EXPECT_EQ(pixel(a, 0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(a, 1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(a, 2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(pixel(a, 3, 0), qRgb(0, 0, 0));
    const QImage t = decode_image_file(dir.path("trns.png"));
    EXPECT_EQ(pixel(t, 0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(pixel(t, 1, 0), qRgb(0, 0, 0));
}

TEST(ImageRoute, AdobeCmykJpegIsConvertedWithoutProfile) {
    UnicodeDir dir;
    // Adobe CMYK JPEGs store ink inverted: 255 means none. This is red: no cyan, full magenta
    // and yellow, no black.
    const unsigned char red[4] = {255, 0, 0, 255};
    test::write_cmyk_jpeg(dir.path("cmyk.jpg"), 16, 16, red);
    const QImage img = decode_image_file(dir.path("cmyk.jpg"));
    const QColor c = img.pixelColor(8, 8);
    EXPECT_GT(c.red(), 240);
    EXPECT_LT(c.green(), 15);
    EXPECT_LT(c.blue(), 15);
}

// Inserts an Exif segment with orientation 6 ("turn 90 degrees clockwise to view") after SOI.
QByteArray with_orientation_tag(QByteArray jpeg) {
    const QByteArray tiff("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    QByteArray app1("\xff\xe1\0\0Exif\0\0", 10);
    app1.append(tiff);
    qToBigEndian(quint16(app1.size() - 2), app1.data() + 2);
    return jpeg.insert(2, app1);
}

TEST(ImageRoute, OrientationTagIsIgnored) {
    UnicodeDir dir;
    const QImage stored = quadrants(60, 40);
    for (const char* format : {"jpeg", "tiff"}) {
        const QString path = dir.path(QStringLiteral("turned.") + format);
        if (QByteArray(format) == "jpeg") {
            test::save_image(stored, path, format, 95);
            test::write_bytes(path, with_orientation_tag(test::read_bytes(path)));
        } else {
            QImageWriter writer(path, format);
            writer.setTransformation(QImageIOHandler::TransformationRotate90);
            ASSERT_TRUE(writer.write(stored));
        }
        QImageReader check(path);
        check.setAutoTransform(true);
        ASSERT_EQ(check.read().size(), QSize(40, 60)) << format << ": the fixture has no tag";
        const QImage img = decode_image_file(path);
        EXPECT_EQ(img.size(), QSize(60, 40)) << format;  // as stored, not turned
        EXPECT_LT(mean_diff(img, stored), 3) << format;
    }
}

TEST(ImageRoute, ImageAboveQtsDefaultAllocationLimitOpens) {
    // 8000 x 6000 = 48 MP: 144 MB as RGB, above the 128 MB Qt refuses by default, far below
    // our limit.
    UnicodeDir dir;
    QImage big(8000, 6000, QImage::Format_RGB888);
    big.fill(QColor(200, 100, 50));
    QImageWriter writer(dir.path("big.tif"), "tiff");
    writer.setCompression(1);  // LZW keeps the file small
    ASSERT_TRUE(writer.write(big));
    big = QImage();
    const QImage img = decode_image_file(dir.path("big.tif"));
    EXPECT_EQ(img.size(), QSize(8000, 6000));
    EXPECT_EQ(pixel(img, 7999, 5999), qRgb(200, 100, 50));
}

// A file that is damaged in some way; `expect` is a part of the reason, or "" for any reason.
struct DamageCase {
    const char* name;
    std::function<void(const QString&)> make;
    const char* expect;
};

class DamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, AreRefusedWithAReason) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("损坏 file"));
    GetParam().make(path);
    const QString reason = reason_of([&] { decode_image_file(path); });
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().expect))) << reason.toStdString();
    // In our words: a library's own text may follow in brackets, never stand alone.
    EXPECT_TRUE(
        reason.section(u'（', 0, 0).contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
        << reason.toStdString();
}

// A caller that would resize to 1 x 1 lets a JPEG decode at 1/8: damage must still be found.
TEST_P(DamagedFiles, GiveTheSameReasonWhenDecodedReduced) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("损坏 file"));
    GetParam().make(path);
    const QString full = reason_of([&] { decode_image_file(path); });
    const QString reduced =
        reason_of([&] { open_source_image(path, [](QSize) { return QSize(1, 1); }); });
    EXPECT_EQ(reduced, full);
}

// Writes a noisy image (so the pixel data is most of the file), then cuts it to `keep`.
std::function<void(const QString&)> truncated(const char* format, double keep) {
    return [=](const QString& path) {
        test::save_image(test::noisy_page(300, 200, 7), path, format, 90);
        const qint64 size = QFile(path).size();
        test::truncate_file(path, qint64(double(size) * keep));
    };
}

// Overwrites bytes in the middle of the pixel data with stray restart markers (JPEG data has
// no checksum: only damage that breaks its structure can be seen).
std::function<void(const QString&)> corrupted(const char* format) {
    return [=](const QString& path) {
        test::save_image(test::noisy_page(300, 200, 7), path, format, 90);
        QByteArray data = test::read_bytes(path);
        for (qsizetype i = data.size() / 2; i < data.size() / 2 + 64; i += 2)
            data[i] = char(0xff), data[i + 1] = char(0xd4);
        test::write_bytes(path, data);
    };
}

// A 4 x 4 GIF (laid out like the GIF89a standard's own example) whose image data ends early.
QByteArray cut_gif() {
    QByteArray gif("GIF89a\x04\0\x04\0\x80\0\0\xff\xff\xff\0\0\0", 19);
    gif.append("\x2c\0\0\0\0\x04\0\x04\0\0", 10);                    // image descriptor
    gif.append("\x02\x16\x8c\x2d\x99\x87\x2a\x1c\xdc\x33\xa0", 11);  // 0x16 bytes promised
    return gif;
}

std::function<void(const QString&)> bytes(QByteArray data) {
    return [=](const QString& path) { test::write_bytes(path, data); };
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFiles,
    testing::Values(
        DamageCase{"PngCutInHalf", truncated("png", 0.5), "PNG"},
        DamageCase{"PngCutInLastChunk", truncated("png", 0.995), ""},
        DamageCase{"PngCorrupted", corrupted("png"), ""},
        DamageCase{"JpegCutInHalf", truncated("jpeg", 0.5), "JPEG 文件不完整：数据提前结束"},
        DamageCase{"JpegCorrupted", corrupted("jpeg"), ""},
        DamageCase{"BmpCutInHalf", truncated("bmp", 0.5), ""},
        DamageCase{"BmpLastRowMissing", truncated("bmp", 0.999), ""},
        DamageCase{"TiffCutInHalf", truncated("tiff", 0.5), ""},
        DamageCase{"TiffCutInPixels",
                   [](const QString& path) {
                       test::write_tiff_pages(path, {test::noisy_page(200, 100, 3)});
                       test::truncate_file(path, QFile(path).size() - 600);
                   },
                   ""},
        DamageCase{"GifCutInPixels", bytes(cut_gif()), ""},
        DamageCase{"NotAnImage", bytes("hello, this is plain text, not a picture\n"),
                   "不是有效的图片文件"},
        DamageCase{"PdfContent", bytes("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"),
                   ""},
        DamageCase{"EmptyFile", bytes({}), "文件是空的"},
        DamageCase{"MissingFile", [](const QString&) {}, "文件不存在"}),
    [](const auto& info) { return std::string(info.param.name); });

// A JPEG whose frame header claims w x h: a real small JPEG with its SOF0 patched.
QByteArray jpeg_claiming(quint16 w, quint16 h) {
    QImage img(16, 16, QImage::Format_RGB888);
    img.fill(Qt::white);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "jpeg");
    const qsizetype sof = data.indexOf("\xff\xc0");
    qToBigEndian(h, data.data() + sof + 5);
    qToBigEndian(w, data.data() + sof + 7);
    return data;
}

// A BMP header for a w x h 24-bit bitmap, with no pixels after it.
QByteArray bmp_header_only(qint32 w, qint32 h) {
    QByteArray d(54, '\0');
    d[0] = 'B', d[1] = 'M';
    qToLittleEndian(quint32(54), d.data() + 10);
    qToLittleEndian(quint32(40), d.data() + 14);
    qToLittleEndian(w, d.data() + 18);
    qToLittleEndian(h, d.data() + 22);
    qToLittleEndian(quint16(1), d.data() + 26);
    qToLittleEndian(quint16(24), d.data() + 28);
    return d;
}

// An 8-bit RLE bitmap whose header claims w x h, with a grey palette and one short run.
QByteArray rle_bmp_claiming(qint32 w, qint32 h) {
    QByteArray d = bmp_header_only(w, h);
    qToLittleEndian(quint32(54 + 1024), d.data() + 10);
    qToLittleEndian(quint16(8), d.data() + 28);
    qToLittleEndian(quint32(1), d.data() + 30);  // BI_RLE8
    for (int i = 0; i < 256; ++i) d.append(char(i)).append(char(i)).append(char(i)).append('\0');
    d.append("\x04\x07\x00\x01", 4);  // four pixels of colour 7, end of bitmap
    return d;
}

class HugeHeaders : public testing::TestWithParam<DamageCase> {};

TEST_P(HugeHeaders, AreRefusedBeforeDecodingWithTheSize) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("huge"));
    GetParam().make(path);
    const QString reason = reason_of([&] { decode_image_file(path); });
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().expect))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("178,956,970"))) << reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, HugeHeaders,
    testing::Values(DamageCase{"Png", bytes(test::png_header_only(20000, 20000)), "20000 × 20000"},
                    DamageCase{"Jpeg", bytes(jpeg_claiming(60000, 3000)), "60000 × 3000"},
                    DamageCase{"Bmp", bytes(bmp_header_only(20000, 9000)), "20000 × 9000"},
                    DamageCase{"BmpBeyondQtsOwnLimit", bytes(bmp_header_only(50000, 50000)),
                               "50000 × 50000"},
                    DamageCase{"RleBmp", bytes(rle_bmp_claiming(20000, 20000)), "20000 × 20000"},
                    // Two 32-bit sides whose product overflows 64 bits (found by fuzzing).
                    DamageCase{"PngSidesOverflowTheirProduct",
                               bytes(test::png_header_only(4244570136u, 4294967295u)),
                               "4244570136 × 4294967295"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of a few hundred bytes that claim more pixels than their format could pack into them:
// refused from the header, before the image is allocated, whatever the decoder would make of
// the rest.
QByteArray gif_claiming(quint16 w, quint16 h) {
    QByteArray gif = cut_gif();
    qToLittleEndian(w, gif.data() + 6);
    qToLittleEndian(h, gif.data() + 8);
    gif.append(QByteArray(0x16 - 10, '\0')).append("\0;", 2);  // the promised data, the end
    return gif;
}

class TinyFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(TinyFiles, ClaimingHugeImagesAreRefusedCheaply) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("小文件"));
    GetParam().make(path);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const QString reason = reason_of([&] { decode_image_file(path); });
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(reason.contains(QString::fromUtf8(GetParam().expect))) << reason.toStdString();
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by KiB";
}

// Both found by fuzzing: 211 bytes of progressive CMYK JPEG that libjpeg took for 159 megapixels,
// and 611 bytes of GIF whose first frame lay far below its screen.
INSTANTIATE_TEST_SUITE_P(
    Files, TinyFiles,
    testing::Values(DamageCase{"Jpeg", bytes(jpeg_claiming(12000, 12000)),
                               "JPEG 文件已损坏：数据不足以构成 12000 × 12000 像素的图片"},
                    DamageCase{"Gif", bytes(gif_claiming(12000, 12000)),
                               "GIF 文件已损坏：数据不足以构成 12000 × 12000 像素的图片"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Decoding reduced for a known size -------------------------------------------------------

// A photo: smooth colour, soft-edged shapes and sensor noise in every pixel.
QImage photo_like(int w, int h) { return photo(w, h); }

QImage scan(int w, int h) { return test::noisy_page(w, h, 5); }

struct ReducedCase {
    const char* name;
    std::function<QImage(int, int)> make;
    QSize full, needed;
    QSize decoded;  // libjpeg's M / 8 of `full`, each side rounded up
};

class ReducedJpeg : public testing::TestWithParam<ReducedCase> {};

// Camera JPEGs (4:2:0, quality 90) reduced in the DCT and then resized to the needed size come
// within 45 dB of resizing the full decode.
TEST_P(ReducedJpeg, ResizesLikeTheFullImage) {
    const ReducedCase& c = GetParam();
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("照片.jpg"));
    test::save_image(c.make(c.full.width(), c.full.height()), path, "JPG", 90);
    QSize told;
    const QImage reduced = open_source_image(path, [&](QSize full) {
        told = full;
        return c.needed;
    });
    EXPECT_EQ(told, c.full);
    ASSERT_EQ(reduced.size(), c.decoded);
    ASSERT_EQ(reduced.format(), QImage::Format_RGB888);
    const int w = c.needed.width(), h = c.needed.height();
    const QImage want = resize_lanczos(decode_image_file(path), w, h);
    const double db = test::psnr(resize_lanczos(reduced, w, h), want);
    EXPECT_GE(db, 45.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ReducedJpeg,
    testing::Values(
        // An identity card photo to the card, a ticket photo into its page cell (1/2).
        ReducedCase{"IdPhoto", photo_like, {4000, 3000}, {1057, 683}, {2000, 1500}},
        ReducedCase{"TicketPhoto", photo_like, {4000, 2520}, {1170, 737}, {2000, 1260}},
        // A scan of small print and scanner grain to a quarter of a page (1/2), and to a
        // size just small enough for 1/2 (1.77 times).
        ReducedCase{"Scan", scan, {2400, 1696}, {560, 396}, {1200, 848}},
        ReducedCase{"A4Scan", scan, {2480, 3504}, {600, 848}, {1240, 1752}},
        ReducedCase{"A4ScanNearTheLimit", scan, {2480, 3504}, {700, 990}, {1240, 1752}},
        // 1/8 and 1/4 too.
        ReducedCase{"Thumbnail", photo_like, {3200, 2400}, {220, 160}, {400, 300}},
        ReducedCase{"Quarter", photo_like, {3200, 2400}, {460, 340}, {800, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding reduced must never cost detail the needed size could show, nor move the image by
// the part pixel a scale that does not divide its sides leaves at the edge, nor be slower than
// the full decode (libjpeg's other scales, 3/8 or 5/8, run without SIMD and take longer than
// 8/8), and never applies to anything but JPEG: those come exactly as open_source_image gives
// them.
TEST(ReducedJpeg, OnlyByHalvingsThatKeepEnoughAndOnlyForJpeg) {
    UnicodeDir dir;
    struct Case {
        const char* file;
        const char* format;
        QSize size, needed;
    };
    const Case cases[] = {
        {"a.jpg", "JPG", {2000, 1260}, {1170, 737}},  // 1000 < 1.7 x 1170
        {"b.jpg", "JPG", {4000, 2520}, {1180, 737}},  // 2000 < 1.7 x 1180; 5/8 not used
        {"c.jpg", "JPG", {2000, 1260}, {0, 0}},       // no size given
        {"d.jpg", "JPG", {2480, 3507}, {600, 848}},   // 3507 x M / 8 is whole only for M = 8
        {"e.png", "PNG", {2000, 1260}, {100, 60}},    // not a JPEG
    };
    for (const Case& c : cases) {
        const QString path = dir.path(QString::fromLatin1(c.file));
        test::save_image(photo_like(c.size.width(), c.size.height()), path, c.format, 90);
        const QImage got = open_source_image(path, [&](QSize) { return c.needed; });
        EXPECT_EQ(got, open_source_image(path)) << c.file;
    }
}

// --- The PDF route --------------------------------------------------------------------------

TEST(PdfRoute, FirstPageAtTheGivenResolution) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("发票 🧾.pdf"));
    // 210 x 148 mm, then a second page in another colour and size.
    test::write_pdf(path, {{595.28f, 419.53f, QColor(255, 0, 0)}, {300, 300, QColor(0, 255, 0)}});
    const QImage img = pdf_to_image(path);
    ASSERT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_NEAR(img.width(), 2480, 1);
    EXPECT_NEAR(img.height(), 1748, 1);
    EXPECT_EQ(pixel(img, img.width() / 2, img.height() / 2), qRgb(255, 0, 0));
    // The last row and column are only partly covered (the page is not a whole number of
    // pixels), so look one pixel in.
    EXPECT_EQ(pixel(img, img.width() - 2, img.height() - 2), qRgb(255, 0, 0));
    const QImage small = pdf_to_image(path, 72);
    EXPECT_NEAR(small.width(), 595, 1);
    EXPECT_NEAR(small.height(), 420, 1);
}

TEST(PdfRoute, OddWidthsAreDrawnLikeTheSameColumnsOfAWiderPage) {
    // 101 px rows are not a 4-byte multiple, so the image's rows are longer than the page; a
    // stamp's left edge falls inside a pixel there, so a row drawn a few bytes off or at the
    // wrong stride would show as a shifted or slanted edge.
    UnicodeDir dir;
    const auto page_of_width = [&](int w) {
        const QString path = dir.path(QStringLiteral("w%1.pdf").arg(w));
        test::write_pdf(path, {{w * 72.0f / 300, 200 * 72.0f / 300, QColor(0, 255, 0), true}});
        return pdf_to_image(path);
    };
    const QImage odd = page_of_width(101), even = page_of_width(104);
    ASSERT_EQ(odd.size(), QSize(101, 200));
    ASSERT_EQ(even.size(), QSize(104, 200));
    EXPECT_EQ(pixel(odd, 0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(pixel(odd, 100, 0), qRgb(0, 0, 255));  // the stamp, from 83.3 px across
    EXPECT_EQ(pixel(odd, 100, 199), qRgb(0, 255, 0));
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(odd.constScanLine(y), even.constScanLine(y), 101 * 3), 0) << y;
}

TEST(PdfRoute, AnnotationsAreDrawn) {
    UnicodeDir dir;
    const QString path = dir.path(QStringLiteral("stamp.pdf"));
    test::write_pdf(path, {{200, 200, Qt::white, true}});
    const QImage img = pdf_to_image(path, 72);
    // The stamp covers (20..120, 20..120) in PDF space, y upwards.
    EXPECT_EQ(pixel(img, 70, 200 - 70), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(img, 170, 30), qRgb(255, 255, 255));
}

TEST(PdfRoute, ExtensionDecidesTheRoute) {
    UnicodeDir dir;
    const std::vector<test::PdfPage> one = {{100, 100, QColor(0, 128, 0)}};
    test::write_pdf(dir.path("CAPITAL.PDF"), one);
    test::write_pdf(dir.path("x.pdf.bak"), one);
    test::write_pdf(dir.path(".pdf"), one);
    EXPECT_EQ(pixel(open_source_image(dir.path("CAPITAL.PDF")), 5, 5), qRgb(0, 128, 0));
    EXPECT_THROW(open_source_image(dir.path("x.pdf.bak")), ImportError);
    EXPECT_THROW(open_source_image(dir.path(".pdf")), ImportError);
}

TEST(PdfRoute, RefusalsSayWhy) {
    UnicodeDir dir;
    test::write_pdf(dir.path("locked.pdf"), {{100, 100, Qt::red}}, "user", "owner");
    test::write_pdf(dir.path("empty.pdf"), {});
    test::write_pdf(dir.path("huge.pdf"), {{14400, 14400, Qt::red}});
    test::write_bytes(dir.path("garbage.pdf"), "this is no PDF at all");

    EXPECT_TRUE(reason_of([&] { pdf_to_image(dir.path("locked.pdf")); }).contains("密码"));
    EXPECT_TRUE(reason_of([&] { pdf_to_image(dir.path("empty.pdf")); }).contains("没有页面"));
    const QString huge = reason_of([&] { pdf_to_image(dir.path("huge.pdf")); });
    EXPECT_TRUE(huge.contains("60000 × 60000")) << huge.toStdString();
    EXPECT_TRUE(huge.contains("178,956,970")) << huge.toStdString();
    EXPECT_FALSE(reason_of([&] { pdf_to_image(dir.path("garbage.pdf")); }).isEmpty());
    EXPECT_FALSE(reason_of([&] { pdf_to_image(dir.path("missing.pdf")); }).isEmpty());
}

TEST(PdfRoute, OwnerPasswordOnlyStillOpens) {
    // Permission-only encryption (an empty user password) is common on e-invoices.
    UnicodeDir dir;
    test::write_pdf(dir.path("restricted.pdf"), {{100, 100, QColor(0, 0, 255)}}, "", "owner");
    EXPECT_EQ(pixel(pdf_to_image(dir.path("restricted.pdf")), 10, 10), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace plenvor

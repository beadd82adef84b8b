// plenvor-compose id, end to end: slots in, 1:1 pages out, and every exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>

#include "idcard/id_editor.h"
#include "io/source_import.h"
#include "run_compose.h"
#include "tests/common/photo.h"

namespace {

namespace idcard = plenvor::idcard;

const QRgb kRed = qRgb(200, 30, 30), kGreen = qRgb(30, 160, 60), kBlue = qRgb(30, 60, 200);

QString write_doc(const QTemporaryDir& dir, const QString& name, QSize size, QRgb colour) {
    QImage img(size, QImage::Format_RGB888);
    img.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    return path;
}

QRect box_of(const QImage& page, QRgb colour) {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* p = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x, p += 3) {
            if (qRgb(p[0], p[1], p[2]) != colour) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

QList<QImage> read_pages(const QString& dir) {
    QList<QImage> pages;
    for (const QString& name : QDir(dir).entryList({"page-*.png"}, QDir::Files, QDir::Name))
        pages << QImage(QDir(dir).filePath(name)).convertToFormat(QImage::Format_RGB888);
    return pages;
}

TEST(IdCli, SlotsFillInOrderAndEmptyArgumentsLeaveGaps) {
    QTemporaryDir dir;
    const QString red = write_doc(dir, "证件 正面.png", {1057, 683}, kRed);
    const QString green = write_doc(dir, "back.png", {1057, 683}, kGreen);
    const QString out = dir.filePath("pages");
    // Slots 2 and 4 filled, default mode "multi": one page, slot 2 on top.
    const ComposeRun run = run_compose({"id", "--png-dir", out, "", red, "", green});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(box_of(pages[0], kRed), QRect(712, 565, 1057, 683));
    EXPECT_EQ(box_of(pages[0], kGreen), QRect(712, 2259, 1057, 683));
}

TEST(IdCli, ModesTypesAndWatermark) {
    QTemporaryDir dir;
    const QString red = write_doc(dir, "a.png", {500, 400}, kRed);  // stretched to the card
    const QString green = write_doc(dir, "b.png", {1057, 683}, kGreen);
    struct Case {
        QStringList options;
        QRect first, second;
    };
    const Case cases[] = {
        {{"--mode", "col"}, {166, 594, 1057, 683}, {1258, 594, 1057, 683}},
        // Blanks only: no watermark.
        {{"--mode", "row2", "--watermark", "  "}, {712, 235, 1057, 683}, {712, 953, 1057, 683}},
        // The watermark's border moves the documents; the documents keep their size.
        {{"--mode", "col", "--watermark", "水印"},
         {86 + 40, 554 + 40, 1057, 683},
         {1258 + 40, 554 + 40, 1057, 683}},
        {{"--mode", "single", "--type", "户口簿"}, {325, 198, 1830, 1417}, {325, 1892, 1830, 1417}},
        // A custom size in millimetres; an unreadable one falls back to the card.
        {{"--type", "自定义", "--size", "100x70"}, {650, 493, 1181, 826}, {650, 2187, 1181, 826}},
        {{"--type", "自定义", "--size", "abcx70"}, {712, 565, 1057, 683}, {712, 2259, 1057, 683}},
        {{"--size", "100x70"}, {712, 565, 1057, 683}, {712, 2259, 1057, 683}},  // not custom
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = dir.filePath(QString::number(n++));
        const ComposeRun run =
            run_compose(QStringList{"id"} + c.options + QStringList{"--png-dir", out, red, green});
        ASSERT_EQ(run.status, 0) << c.options.join(' ').toStdString() << run.err.toStdString();
        const QList<QImage> pages = read_pages(out);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(box_of(pages[0], kRed), c.first) << c.options.join(' ').toStdString();
        EXPECT_EQ(box_of(pages[0], kGreen), c.second) << c.options.join(' ').toStdString();
    }
}

TEST(IdCli, AngleAndCropWorkOnTheTurnedSource) {
    QTemporaryDir dir;
    // A blue card on a red photo: cropping exactly the card gives a blue document.
    QImage photo(800, 600, QImage::Format_RGB888);
    photo.fill(kRed);
    for (int y = 100; y < 400; ++y)
        for (int x = 200; x < 600; ++x) photo.setPixel(x, y, kBlue);
    const QString path = dir.filePath("photo.png");
    ASSERT_TRUE(photo.save(path));
    const QString out = dir.filePath("crop");
    ComposeRun run =
        run_compose({"id", "--crop", "1=200,100,600,100,200,400,600,400", "--png-dir", out, path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(box_of(pages[0], kBlue), QRect(712, 565, 1057, 683));
    EXPECT_TRUE(box_of(pages[0], kRed).isNull());

    // Turned by 90 single degrees the photo stands upright (600 x 800): the same card is now
    // at x 200..500, y 200..600 of the turned source.
    const QString turned = dir.filePath("turned");
    run = run_compose({"id", "--angle", "证件1=-270", "--crop", "1=200,200,500,200,200,600,500,600",
                       "--png-dir", turned, path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    pages = read_pages(turned);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(box_of(pages[0], kBlue), QRect(712, 565, 1057, 683));
    EXPECT_TRUE(box_of(pages[0], kRed).isNull());
}

TEST(IdCli, AutoCropFindsTheCardAndKeepsItOneToOne) {
    QTemporaryDir dir;
    // A card of 85.5 x 53.9 mm photographed at 8 px/mm, turned 12 degrees, on a light desk.
    QImage photo(1200, 900, QImage::Format_RGB888);
    photo.fill(QColor(215, 210, 200));
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(600, 450);
        p.rotate(12);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kBlue));
        p.drawRoundedRect(QRectF(-342, -215.6, 684, 431.2), 25, 25);
    }
    const QString card = dir.filePath("桌上的证件.png");
    ASSERT_TRUE(photo.save(card));
    const QString plain = write_doc(dir, "plain.png", {640, 480}, kGreen);
    const QString out = dir.filePath("pages");
    const ComposeRun run = run_compose({"id", "--auto-crop", "--png-dir", out, card, plain});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("证件1: 识别到证件角点 tl=(")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("证件1: 裁剪角点 --crop 1=")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("证件2: 未识别到证件，使用整张图片。")) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 1);
    // Slot 1's crop of 1057 x 683 at (712, 565) holds the card upright at 1:1: 2 mm of desk
    // (23.6 px) around it, to within a pixel or two of the card's anti-aliased edge.
    const QRect got = box_of(pages[0], kBlue);
    const QRect want(712 + 24, 565 + 24, 1057 - 47, 683 - 47);
    EXPECT_LE((got.topLeft() - want.topLeft()).manhattanLength(), 4) << got.x() << "," << got.y();
    EXPECT_LE((got.bottomRight() - want.bottomRight()).manhattanLength(), 4)
        << got.right() << "," << got.bottom();
    // Nothing found in slot 2: its whole image, stretched to the crop size as without a crop.
    EXPECT_EQ(box_of(pages[0], kGreen), QRect(712, 2259, 1057, 683));

    // A slot's own --crop wins over detection.
    const ComposeRun given =
        run_compose({"id", "--auto-crop", "--crop", "1=0,0,1200,0,0,900,1200,900", "--png-dir",
                     dir.filePath("given"), card});
    ASSERT_EQ(given.status, 0) << given.err.toStdString();
    EXPECT_FALSE(given.err.contains("证件1")) << given.err.toStdString();
}

// The tool reads one slot at a time and lets go of its photo once the document is made; its
// pages are the window's, whose editor holds every source until the pages are made.
TEST(IdCli, PagesAreTheEditorsPages) {
    QTemporaryDir dir;
    struct Slot {
        QString file;
        QSize size;
        int angle;
        QList<double> crop;  // empty: none
    };
    const Slot inputs[] = {
        {"一.png", {1500, 1000}, 0, {}},
        {"two.png", {900, 1200}, 7, {}},
        {"three.png", {1600, 1100}, 0, {100, 120, 1400, 80, 130, 1000, 1450, 1050}},
        // Less than twice the card each way: decoded whole, as the window decodes it.
        {"four.jpg", {1800, 1200}, 0, {}},
    };
    const QString watermark = QStringLiteral("仅供XX使用");
    QStringList args = {"id", "--mode", "multi", "--watermark", watermark};
    idcard::IdEditor editor;
    for (int i = 0; i < 4; ++i) {
        const Slot& s = inputs[i];
        const QString path = dir.filePath(s.file);
        ASSERT_TRUE(photo(s.size.width(), s.size.height(), i).save(path, nullptr, 90));
        const QString key = idcard::id_keys()[i];
        editor.set_source(key, path, plenvor::open_source_image(path));
        editor.set_fine_rotation(key, s.angle);
        if (s.angle) args << "--angle" << QStringLiteral("%1=%2").arg(i + 1).arg(s.angle);
        if (!s.crop.isEmpty()) {
            const QSize turned = editor.slot(key).turned_size();
            const auto at = [&](int k) {
                return idcard::limit_to_source(s.crop[k], s.crop[k + 1], turned);
            };
            ASSERT_FALSE(editor.crop_from_source(key, {at(0), at(2), at(4), at(6)}).shown());
            QStringList numbers;
            for (double v : s.crop) numbers << QString::number(v);
            args << "--crop" << QStringLiteral("%1=%2").arg(i + 1).arg(numbers.join(u','));
        }
    }
    const plenvor::PageList want = editor.generate_pages(plenvor::IdMode::multi, true, watermark);
    const QString out = dir.filePath("pages");
    const ComposeRun run = run_compose(
        args << "--png-dir" << out << dir.filePath(inputs[0].file) << dir.filePath(inputs[1].file)
             << dir.filePath(inputs[2].file) << dir.filePath(inputs[3].file));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 2);
    ASSERT_EQ(want.size(), 2u);
    for (int p = 0; p < 2; ++p) EXPECT_TRUE(pages[p] == want[size_t(p)]) << "page " << p + 1;
}

TEST(IdCli, ExitStatuses) {
    QTemporaryDir dir;
    const QString card = write_doc(dir, "card.png", {1057, 683}, kRed);
    const QString pdf = dir.filePath("out.pdf");
    struct Case {
        const char* name;
        QStringList args;
        int status;
        QString err;  // what stderr must contain
    };
    const QString missing = dir.filePath("不存在.png");
    const Case cases[] = {
        {"pdf", {"id", "-o", pdf, card}, 0, ""},
        {"no_slot_filled", {"id", "-o", pdf, "", ""}, 3, "请至少导入一张证件图片。"},
        {"no_slot_given", {"id", "-o", pdf}, 3, "请至少导入一张证件图片。"},
        {"crop_9_pixels",
         {"id", "--crop", "1=10,10,19,10,10,60,19,60", "-o", pdf, card},
         3,
         "裁剪区域太小，请重新选择。"},
        {"crop_crossed",
         {"id", "--crop", "1=90,10,10,10,90,60,10,60", "-o", pdf, card},
         3,
         "裁剪区域太小，请重新选择。"},
        {"missing_file", {"id", "-o", pdf, card, missing}, 1, "无法打开:\n" + missing + "\n"},
        {"no_output", {"id", card}, 2, ""},
        {"five_slots", {"id", "-o", pdf, card, card, card, card, card}, 2, ""},
        {"bad_mode", {"id", "--mode", "four", "-o", pdf, card}, 2, ""},
        {"bad_type", {"id", "--type", "护照", "-o", pdf, card}, 2, ""},
        {"bad_size", {"id", "--type", "自定义", "--size", "100", "-o", pdf, card}, 2, ""},
        {"bad_angle", {"id", "--angle", "1=1.5", "-o", pdf, card}, 2, ""},
        {"bad_slot", {"id", "--angle", "5=1", "-o", pdf, card}, 2, ""},
        {"crop_7_numbers", {"id", "--crop", "1=1,2,3,4,5,6,7", "-o", pdf, card}, 2, ""},
        {"crop_empty_slot", {"id", "--crop", "2=0,0,100,0,0,100,100,100", "-o", pdf, card}, 2, ""},
        {"crop_nan", {"id", "--crop", "1=nan,0,100,0,0,100,100,100", "-o", pdf, card}, 2, "finite"},
        {"crop_inf", {"id", "--crop", "1=0,0,inf,0,0,100,100,100", "-o", pdf, card}, 2, "finite"},
        {"crop_overflow", {"id", "--crop", "1=0,0,1e999,0,0,9,9,9", "-o", pdf, card}, 2, "finite"},
        {"size_nan", {"id", "--type", "自定义", "--size", "nanx50", "-o", pdf, card}, 2, "finite"},
        {"size_inf", {"id", "--type", "自定义", "--size", "80x-inf", "-o", pdf, card}, 2, "finite"},
        {"size_replaced",
         {"id", "--type", "自定义", "--size", "10000x10000", "-o", pdf, card},
         0,
         "自定义尺寸 10000 × 10000 毫米不可用（每边须大于 0 且不超过 500 毫米），改用 89.5 × 57.9 "
         "毫米"},
        {"size_not_a_number",
         {"id", "--type", "自定义", "--size", "abcx50", "-o", pdf, card},
         0,
         "改用 89.5 × 57.9 毫米"},
        {"size_clamped",
         {"id", "--type", "自定义", "--size", "0.01x0.01", "-o", pdf, card},
         0,
         "自定义尺寸 0.01 × 0.01 毫米不足 1 像素的一边按 1 像素计，证件为 1 × 1 像素"},
    };
    for (const Case& c : cases) {
        QFile::remove(pdf);
        const ComposeRun run = run_compose(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.status == 0) << c.name;
    }
}

}  // namespace

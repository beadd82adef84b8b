// plenvor-compose invoice / ticket --all-pages, end to end: every page of a PDF or OFD file an
// item of its own, pages of unusual size fitted whole, and a broken page named by its number.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "multipage_files.h"
#include "run_compose.h"

using plenvor::test::SheetPage;

namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QList<QImage> read_pages(const QString& dir) {
    QList<QImage> pages;
    for (const QString& name : QDir(dir).entryList({"page-*.png"}, QDir::Files, QDir::Name))
        pages << QImage(QDir(dir).filePath(name)).convertToFormat(QImage::Format_RGB888);
    return pages;
}

// The bounding box of the pixels close to `colour` (the edges of a fitted page are blended).
QRect box_of(const QImage& page, QColor colour) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                30)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

const QColor kRed(200, 30, 30), kGreen(30, 160, 60), kBlue(30, 60, 200), kAmber(230, 160, 20),
    kPurple(120, 40, 160);

TEST(ComposeAllPages, EveryPageIsAnItemAndUnusualSizesFitWhole) {
    QTemporaryDir dir;
    // An A4 page, an invoice of 218 x 184 mm, one 220 mm wide and an A5 page across; then an
    // OFD file of two pages.
    const QString pdf =
        write(dir, "四页.pdf",
              plenvor::test::multipage_pdf(
                  {{210, 297, kRed}, {218, 184, kGreen}, {220, 140, kBlue}, {210, 148, kAmber}}));
    const QString ofd = write(
        dir, "两页.ofd", plenvor::test::multipage_ofd({{240, 140, kPurple}, {215, 184, kRed}}));
    const QString out = dir.filePath("all");
    const ComposeRun run =
        run_compose({"invoice", "--mode", "multi", "--all-pages", "--png-dir", out, pdf, ofd});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 3);  // six items, two to a sheet, in file and page order
    struct Placed {
        int page;
        bool bottom;
        QColor colour;
        double w_mm, h_mm;
    } placed[] = {{0, false, kRed, 210, 297},    {0, true, kGreen, 218, 184},
                  {1, false, kBlue, 220, 140},   {1, true, kAmber, 210, 148},
                  {2, false, kPurple, 240, 140}, {2, true, kRed, 215, 184}};
    const int half = pages[0].height() / 2;
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.colour.name().toStdString());
        const QImage& page = pages[p.page];
        const QRect box = box_of(page, p.colour)
                              .intersected(p.bottom ? QRect(0, half, page.width(), half)
                                                    : QRect(0, 0, page.width(), half));
        ASSERT_FALSE(box.isEmpty());
        // Whole: the page's own proportions, inside its half and clear of the sheet's edges.
        EXPECT_NEAR(double(box.width()) / box.height(), p.w_mm / p.h_mm, 0.02);
        EXPECT_GT(box.left(), 0);
        EXPECT_LT(box.right(), page.width() - 1);
        EXPECT_TRUE(p.bottom ? box.top() > half : box.bottom() < half);
    }

    // Without the option each file is its first page.
    const QString first = dir.filePath("first");
    ASSERT_EQ(run_compose({"invoice", "--mode", "multi", "--png-dir", first, pdf, ofd}).status, 0);
    const QList<QImage> firsts = read_pages(first);
    ASSERT_EQ(firsts.size(), 1);
    EXPECT_FALSE(box_of(firsts[0], kRed).isEmpty());
    EXPECT_FALSE(box_of(firsts[0], kPurple).isEmpty());
    EXPECT_TRUE(box_of(firsts[0], kGreen).isEmpty());
}

TEST(ComposeAllPages, ABrokenPageIsNamedAndNothingIsWritten) {
    QTemporaryDir dir;
    for (const char* name : {"坏.pdf", "坏.ofd"}) {
        SCOPED_TRACE(name);
        const QString path = QString::fromUtf8(name);
        const std::vector<SheetPage> sheets = {
            {210, 297, kRed}, {210, 297, kGreen, true}, {210, 297, kBlue}};
        const QString file = write(dir, path,
                                   path.endsWith(".pdf") ? plenvor::test::multipage_pdf(sheets)
                                                         : plenvor::test::multipage_ofd(sheets));
        const QString out = dir.filePath(path + ".out.pdf");
        const ComposeRun run = run_compose({"ticket", "--all-pages", "-o", out, file});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("无法打开:\n%1（第 2/3 页）\n").arg(file)))
            << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // A file whose pages cannot even be counted fails the same way, before any page is made.
    const QString garbage = write(dir, "乱.pdf", "not a pdf");
    const ComposeRun run =
        run_compose({"invoice", "--all-pages", "-o", dir.filePath("g.pdf"), garbage});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("无法打开:\n%1\n").arg(garbage)));
}

}  // namespace

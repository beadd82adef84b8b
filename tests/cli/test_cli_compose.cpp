// plenvor-compose invoice / ticket, end to end: files in, pages out, exit statuses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "run_compose.h"

namespace {

struct Doc {
    QString name;
    QSize size;
    QRgb colour;
};

// Writes solid-colour documents into `dir` and returns their paths in order.
QStringList make_docs(const QTemporaryDir& dir, const std::vector<Doc>& docs) {
    QStringList paths;
    for (const Doc& d : docs) {
        QImage img(d.size, QImage::Format_RGB888);
        img.fill(d.colour);
        const QString path = dir.filePath(d.name);
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        paths << path;
    }
    return paths;
}

// The bounding box of the pixels of exactly `colour`; null when there are none.
QRect box_of(const QImage& page, QRgb colour) {
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const uchar* px = row + 3 * x;
            if (qRgb(px[0], px[1], px[2]) == colour) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QList<QImage> read_pages(const QString& dir) {
    QList<QImage> pages;
    const QStringList names = QDir(dir).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages << QImage(QDir(dir).filePath(name)).convertToFormat(QImage::Format_RGB888);
    return pages;
}

const QRgb kRed = qRgb(200, 30, 30), kGreen = qRgb(30, 160, 60), kBlue = qRgb(30, 60, 200),
           kGrey = qRgb(90, 90, 90), kAmber = qRgb(230, 160, 20);

TEST(ComposeCli, InvoiceMultiPairsDocumentsTopAndBottom) {
    QTemporaryDir dir;
    // The first is the landscape scan of the layout tables; the others are smaller than the box.
    const QStringList files = make_docs(dir, {{"1.png", {2835, 1654}, kRed},
                                              {"2.jpg.png", {1000, 600}, kGreen},
                                              {"3.png", {1000, 600}, kBlue}});
    const QString out = dir.filePath("pages");
    const ComposeRun run =
        run_compose(QStringList{"invoice", "--mode", "multi", "--png-dir", out} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].size(), QSize(2480, 3507));
    EXPECT_EQ(box_of(pages[0], kRed).topLeft(), QPoint(59, 217));
    EXPECT_EQ(box_of(pages[0], kGreen), QRect(740, 2300, 1000, 600));
    EXPECT_EQ(box_of(pages[1], kBlue), QRect(740, 606, 1000, 600));
    EXPECT_TRUE(box_of(pages[1], kRed).isNull());  // the buffer of page 1, white around blue
    EXPECT_TRUE(box_of(pages[1].copy(0, 1753, 2480, 1754), qRgb(255, 255, 255)) ==
                QRect(0, 0, 2480, 1754));  // the bottom half of the odd page stays white
}

// --cut-lines: the guides on pages with two or more documents, the same documents around them.
TEST(ComposeCli, CutLinesOnTheSeamsOfFullPagesOnly) {
    QTemporaryDir dir;
    const QStringList files = make_docs(
        dir,
        {{"1.png", {800, 500}, kRed}, {"2.png", {800, 500}, kGreen}, {"3.png", {800, 500}, kBlue}});
    const QRgb white = qRgb(255, 255, 255), line = qRgb(160, 160, 160);
    struct Case {
        QString kind, mode;
        QPoint on, off;  // a pixel of a dash, and one of a gap, on page 1
        bool cross;      // a vertical line too
    };
    const Case cases[] = {{"invoice", "multi", {59, 1753}, {59 + 23, 1753}, false},
                          {"ticket", "four", {1240, 59}, {1240, 59 + 30}, true}};
    for (const Case& c : cases) {
        const QString plain = dir.filePath(c.kind + "-plain"), cut = dir.filePath(c.kind + "-cut");
        ASSERT_EQ(
            run_compose(QStringList{c.kind, "--mode", c.mode, "--png-dir", plain} + files).status,
            0);
        const ComposeRun run = run_compose(
            QStringList{c.kind, "--mode", c.mode, "--cut-lines", "--png-dir", cut} + files);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QList<QImage> a = read_pages(plain), b = read_pages(cut);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(b[0].pixel(c.on), line) << c.kind.toStdString();
        EXPECT_EQ(b[0].pixel(c.off), white) << c.kind.toStdString();
        EXPECT_EQ(b[0].pixel(59 + 20 * 34, 1753), line);
        EXPECT_EQ(b[0].pixel(1240, 100) == line, c.cross);
        for (QRgb doc : {kRed, kGreen, kBlue})
            EXPECT_EQ(box_of(a[0], doc), box_of(b[0], doc)) << c.kind.toStdString();
        if (a.size() > 1) EXPECT_EQ(a[1], b[1]) << "a page of one document has no guides";
    }
}

TEST(ComposeCli, ARerunLeavesOnlyItsOwnPagesInTheFolder) {
    QTemporaryDir dir;
    const QStringList files = make_docs(
        dir,
        {{"a.png", {800, 500}, kRed}, {"b.png", {800, 500}, kGreen}, {"c.png", {800, 500}, kBlue}});
    const QString out = dir.filePath("pages");
    ASSERT_EQ(
        run_compose(QStringList{"invoice", "--mode", "multi", "--png-dir", out} + files).status, 0);
    QFile(out + "/notes.txt").open(QIODevice::WriteOnly);  // not ours: stays
    QFile(out + "/page-1.png.bak").open(QIODevice::WriteOnly);
    const ComposeRun run = run_compose({"invoice", "--mode", "single", "--png-dir", out, files[2]});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList left = QDir(out).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"notes.txt", "page-001.png", "page-1.png.bak"}));
    EXPECT_FALSE(box_of(read_pages(out).at(0), kBlue).isNull());
}

TEST(ComposeCli, DefaultModesAndDuplicatePaths) {
    QTemporaryDir dir;
    const QStringList files = make_docs(dir, {{"a.png", {1011, 638}, kRed},
                                              {"b.png", {1011, 638}, kGreen},
                                              {"c.png", {1011, 638}, kBlue}});
    // Tickets default to "two22": the first two in the top row of the grid, the third unused.
    const QString tickets = dir.filePath("tickets");
    ComposeRun run = run_compose(QStringList{"ticket", "--png-dir", tickets} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QList<QImage> pages = read_pages(tickets);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(box_of(pages[0], kRed).topLeft(), QPoint(144, 587));
    EXPECT_EQ(box_of(pages[0], kGreen).topLeft(), QPoint(1325, 587));
    EXPECT_TRUE(box_of(pages[0], kBlue).isNull());

    // Invoices default to "two"; a repeated path is skipped, so "a" then "c" fill the page.
    const QString invoices = dir.filePath("invoices");
    run = run_compose({"invoice", "--png-dir", invoices, files[0], files[0], files[2]});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    pages = read_pages(invoices);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_FALSE(box_of(pages[0], kRed).isNull());
    EXPECT_EQ(box_of(pages[0], kBlue).topLeft(), QPoint(735, 2281));
}

TEST(ComposeCli, TicketFourWithTurnFillsCellsInOrder) {
    QTemporaryDir dir;
    // Landscape 2000 x 1260 tickets turned right stand upright: 1060 x 1683 in every cell.
    const QStringList files = make_docs(dir, {{"1.png", {2000, 1260}, kRed},
                                              {"2.png", {2000, 1260}, kGreen},
                                              {"3.png", {2000, 1260}, kBlue},
                                              {"4.png", {2000, 1260}, kGrey},
                                              {"5.png", {2000, 1260}, kAmber}});
    const QString out = dir.filePath("out");
    const ComposeRun run = run_compose(
        QStringList{"ticket", "--mode", "four", "--turn", "right", "--png-dir", out} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 2);
    const QPoint corners[] = {{119, 65}, {1300, 65}, {119, 1759}, {1300, 1759}};
    const QRgb colours[] = {kRed, kGreen, kBlue, kGrey};
    for (int i = 0; i < 4; ++i) {
        const QRect box = box_of(pages[0], colours[i]);
        EXPECT_EQ(box.topLeft(), corners[i]) << i;
        EXPECT_NEAR(box.width(), 1060, 1) << i;  // the resampled edge may blend one column
    }
    EXPECT_EQ(box_of(pages[1], kAmber).topLeft(), QPoint(119, 65));
}

TEST(ComposeCli, PdfOutputToChinesePathWithSpacesAndEmoji) {
    QTemporaryDir dir;
    const QStringList files = make_docs(dir, {{"发票 一号 🧾.png", {2835, 1654}, kRed},
                                              {"发票 二号.png", {2835, 1654}, kGreen},
                                              {"发票 三号.png", {2835, 1654}, kBlue}});
    const QString pdf = dir.filePath("输出 文件 📄.pdf");
    const ComposeRun run =
        run_compose(QStringList{"invoice", "--mode", "multi", "-o", pdf} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished();
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+2\\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains("595.2 x 841.68 pts")) << text.toStdString();
}

TEST(ComposeCli, UnreadableFileFailsAndWritesNothing) {
    QTemporaryDir dir;
    const QStringList good = make_docs(dir, {{"good.png", {800, 500}, kRed}});
    const QString bad = dir.filePath("损坏.png");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG\r\n\x1a\n not really a png");
    f.close();
    const QString pdf = dir.filePath("old.pdf");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file the user keeps");
    old.close();

    ComposeRun run = run_compose({"invoice", "--mode", "single", "-o", pdf, good[0], bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("无法打开:\n" + bad + "\n")) << run.err.toStdString();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("an older file the user keeps"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no leftovers

    const QString pngs = dir.filePath("pngs");
    run = run_compose({"invoice", "--mode", "multi", "--png-dir", pngs, good[0], bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(QDir(pngs).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The box around the pixels `pick` selects, and how many there are.
std::pair<QRect, int> pixels_where(const QImage& img, const std::function<bool(QRgb)>& pick) {
    QRect box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pick(img.pixel(x, y))) box |= QRect(x, y, 1, 1), ++n;
    return {box, n};
}

TEST(ComposeCli, InvoiceTwoTakesAPdfAndItsOfdTwin) {
    // The example e-invoice as PDF (top) and as OFD (bottom): the same frame, text and seal.
    QTemporaryDir dir;
    const QString out = dir.filePath("pages");
    const QString examples = QStringLiteral(PLENVOR_EXAMPLES "/invoices/");
    const ComposeRun run = run_compose({"invoice", "--mode", "two", "--png-dir", out,
                                        examples + "发票-004.pdf", examples + "发票-004.ofd"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QImage> pages = read_pages(out);
    ASSERT_EQ(pages.size(), 1);
    const QImage top = pages[0].copy(0, 0, 2480, 1753), bottom = pages[0].copy(0, 1754, 2480, 1753);
    auto red = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; };
    auto dark = [](QRgb c) { return qGray(c) < 100 && qRed(c) < 100; };
    const auto [pdf_red, pdf_red_n] = pixels_where(top, red);
    const auto [ofd_red, ofd_red_n] = pixels_where(bottom, red);
    const auto [pdf_text, pdf_text_n] = pixels_where(top, dark);
    const auto [ofd_text, ofd_text_n] = pixels_where(bottom, dark);
    EXPECT_NEAR(ofd_red.width(), pdf_red.width(), 3);  // frame and seal
    EXPECT_NEAR(ofd_red.height(), pdf_red.height(), 3);
    EXPECT_NEAR(ofd_red_n, pdf_red_n, pdf_red_n / 10);
    EXPECT_NEAR(ofd_text.width(), pdf_text.width(), 3);
    EXPECT_NEAR(ofd_text_n, pdf_text_n, pdf_text_n / 10);
    EXPECT_GT(ofd_text_n, 5000);
}

TEST(ComposeCli, OutputThatCannotBeWrittenFails) {
    QTemporaryDir dir;
    const QStringList files = make_docs(dir, {{"a.png", {300, 200}, kRed}});
    // A folder stands where the PDF should go, and a file where the PNG folder should be.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.pdf"));
    EXPECT_EQ(run_compose({"invoice", "-o", dir.filePath("taken.pdf"), files[0]}).status, 1);
    EXPECT_EQ(run_compose({"invoice", "--png-dir", files[0], files[0]}).status, 1);
}

struct StatusCase {
    const char* name;
    QStringList args;
    int status;
    const char* err;  // expected start of stderr
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ComposeStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ComposeStatus, ExitStatusAndMessage) {
    const StatusCase& c = GetParam();
    const ComposeRun run = run_compose(c.args);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QString::fromUtf8(c.err))) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposeStatus,
    testing::Values(
        StatusCase{"NoInvoices", {"invoice", "-o", "/tmp/x.pdf"}, 3, "请至少添加 1 张发票图片。"},
        StatusCase{"NoTickets",
                   {"ticket", "--mode", "four", "--png-dir", "/tmp/x"},
                   3,
                   "请至少添加 1 张火车票图片。"},
        StatusCase{"NoOutput", {"invoice", "a.png"}, 2, "plenvor-compose: no output"},
        StatusCase{"BadMode",
                   {"ticket", "--mode", "multi", "-o", "x.pdf", "a.png"},
                   2,
                   "plenvor-compose: --mode must be"},
        StatusCase{"BadTurn",
                   {"invoice", "--turn", "up", "-o", "x.pdf", "a.png"},
                   2,
                   "plenvor-compose: --turn"},
        StatusCase{"TwoOutputs",
                   {"invoice", "-o", "x.pdf", "--png-dir", "d", "a.png"},
                   2,
                   "plenvor-compose: choose one output"},
        StatusCase{"ActualSizeWithoutPrint",
                   {"invoice", "--actual-size", "-o", "x.pdf", "a.png"},
                   2,
                   "plenvor-compose: --mono, --copies and --actual-size go with --print"},
        StatusCase{"UnknownOption",
                   {"invoice", "--bogus", "-o", "x.pdf", "a.png"},
                   2,
                   "plenvor-compose: unknown option: --bogus"},
        StatusCase{"MissingValue",
                   {"invoice", "-o", "x.pdf", "a.png", "--mode"},
                   2,
                   "plenvor-compose: --mode needs a value"},
        StatusCase{"ValueThatLooksLikeAnOption",
                   {"ticket", "--turn", "--mode", "-o", "x.pdf", "a.png"},
                   2,
                   "plenvor-compose: --turn must be left or right"},
        StatusCase{"IdMissingValue",
                   {"id", "-o", "x.pdf", "a.png", "--crop"},
                   2,
                   "plenvor-compose: --crop needs a value"},
        StatusCase{"InvoicesMissingValue",
                   {"invoices", "a.png", "--csv"},
                   2,
                   "plenvor-compose: --csv needs a value"},
        StatusCase{"UnknownCommand", {"receipt"}, 2, "plenvor-compose: unknown command"},
        StatusCase{"NoCommand", {}, 2, "usage:"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

}  // namespace

// Writing page images as a PDF and reading them back with poppler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>

#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "core/geometry.h"
#include "core/thread_start.h"
#include "fixtures.h"
#include "io/pdf_writer.h"
#include "io/source_import.h"

namespace plenvor {
namespace {

using test::UnicodeDir;

struct PageSize {
    QString w, h;
};

// Page sizes in points as pdfinfo prints them.
std::vector<PageSize> page_sizes(const QString& pdf) {
    const QString info =
        QString::fromUtf8(test::run_tool("pdfinfo", {"-f", "1", "-l", "9999", pdf}));
    std::vector<PageSize> sizes;
    static const QRegularExpression re(
        QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"));
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes.push_back({m.captured(1), m.captured(2)});
    }
    return sizes;
}

// Renders every page with poppler at `dpi` into PNGs and decodes them.
std::vector<QImage> render_back(const QString& pdf, int dpi) {
    QTemporaryDir out;
    test::run_tool("pdftoppm", {"-r", QString::number(dpi), "-png", pdf, out.path() + "/p"});
    std::vector<QImage> pages;
    const QStringList files = QDir(out.path()).entryList({"p*.png"}, QDir::Files, QDir::Name);
    for (const QString& f : files) pages.push_back(decode_image_file(out.path() + u'/' + f));
    return pages;
}

// Poppler's downscaling may be off by one level.
bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// Readers repair a broken cross-reference table without a word, so a wrong offset would go
// unseen: every entry must point at its own object, and startxref at the table.
void expect_cross_references_point_at_objects(const QString& pdf) {
    const QByteArray file = test::read_bytes(pdf);
    const qsizetype start = file.lastIndexOf("startxref");
    ASSERT_GE(start, 0);
    const qsizetype table = file.mid(start + 9).trimmed().split('\n').at(0).toLongLong();
    ASSERT_TRUE(file.mid(table).startsWith("xref\n0 "));
    const QList<QByteArray> lines = file.mid(table).split('\n');
    const int count = lines.at(1).split(' ').at(1).toInt();
    ASSERT_GT(count, 3);
    EXPECT_EQ(lines.at(2), "0000000000 65535 f ");
    for (int object = 1; object < count; ++object) {
        const QByteArray& entry = lines.at(2 + object);
        ASSERT_EQ(entry.size(), 19) << entry.toStdString();  // 20 bytes with the newline
        EXPECT_TRUE(file.mid(entry.left(10).toLongLong())
                        .startsWith(QByteArray::number(object) + " 0 obj\n"))
            << "object " << object;
    }
}

QStringList folder_entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(SavePdf, PagesInOrderAtThreeHundredDpi) {
    UnicodeDir dir;
    const QString path = dir.path("发票 输出 😀.pdf");
    test::write_bytes(path, "an older file that is replaced");
    const std::vector<QImage> pages = {test::solid(A4W, A4H, QColor(255, 0, 0)),
                                       test::solid(A4W, A4H, QColor(0, 160, 0)),
                                       test::solid(1001, 777, QColor(0, 0, 255))};
    save_pdf(pages, path);
    expect_cross_references_point_at_objects(path);

    const auto sizes = page_sizes(path);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].w, "595.2");
    EXPECT_EQ(sizes[0].h, "841.68");
    EXPECT_EQ(sizes[1].w, "595.2");
    EXPECT_EQ(sizes[1].h, "841.68");
    EXPECT_EQ(sizes[2].w, "240.24");
    EXPECT_EQ(sizes[2].h, "186.48");

    const auto back = render_back(path, 20);
    ASSERT_EQ(back.size(), 3u);
    const QRgb expect[3] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const QImage& p = back[size_t(i)];
        EXPECT_TRUE(near(p.pixel(p.width() / 2, p.height() / 2), expect[i])) << "page " << i;
        // The image covers the page to its corners.
        EXPECT_TRUE(near(p.pixel(0, 0), expect[i])) << "page " << i;
        EXPECT_TRUE(near(p.pixel(p.width() - 1, p.height() - 1), expect[i])) << "page " << i;
    }
}

TEST(SavePdf, DecodedPagesStayCloseToThePageImages) {
    UnicodeDir dir;
    const QString path = dir.path("scan.pdf");
    // Two scanned-looking pages, and one drawn page that must come back exactly.
    QImage drawn = test::solid(A4W, A4H, Qt::white);
    for (int y = 400; y < 460; ++y)
        for (int x = 300; x < 2000; ++x) drawn.setPixel(x, y, (x / 7) % 2 ? 0x000000 : 0x1040c0);
    const std::vector<QImage> pages = {test::noisy_page(A4W, A4H, 1), drawn,
                                       test::noisy_page(A4W, A4H, 2)};
    save_pdf(pages, path);

    // At most twice the size of a plain quality-75 export of the same pages.
    const qint64 size = QFile(path).size();
    const qint64 peer = test::peer_jpeg_size(pages[0]) + test::peer_jpeg_size(pages[1]) +
                        test::peer_jpeg_size(pages[2]);
    EXPECT_LE(size, 2 * peer) << "file size " << size << ", peer " << peer;
    EXPECT_EQ(page_sizes(path).size(), pages.size());
    // Read back with MuPDF, which maps 841.68 pt to exactly 3507 rows at 300 dpi (poppler
    // rounds the float up to 3508 rows and stretches the image by one row).
    for (size_t i = 0; i < pages.size(); ++i) {
        const QImage decoded = test::render_page(path, int(i));
        ASSERT_EQ(decoded.size(), pages[i].size()) << "page " << i;
        EXPECT_GE(test::psnr(decoded, pages[i]), 40.0) << "page " << i;
    }
    EXPECT_EQ(test::psnr(test::render_page(path, 1), drawn), INFINITY);  // stored losslessly
}

// The paper around the content is left out of the file: content keeps its exact pixels, also
// at the page's edges, and a blank page comes back white.
TEST(SavePdf, ContentKeepsItsPixelsOnWhitePaper) {
    UnicodeDir dir;
    const QString path = dir.path("pieces.pdf");
    QImage page = test::solid(A4W, A4H, Qt::white);
    const QRect blocks[] = {{0, 0, 301, 77}, {1001, 1234, 333, 555}, {A4W - 97, A4H - 61, 97, 61}};
    for (const QRect& r : blocks) QPainter(&page).fillRect(r, QColor(200, 30, 30));  // lossless
    save_pdf({page, test::solid(A4W, A4H, Qt::white)}, path);

    EXPECT_EQ(test::psnr(test::render_page(path, 0), page), INFINITY);
    const QImage blank = test::render_page(path, 1);
    EXPECT_EQ(blank.size(), page.size());
    EXPECT_EQ(test::psnr(blank, test::solid(A4W, A4H, Qt::white)), INFINITY);
    // poppler makes one row more of the page, and puts the pixels in the same places
    const QImage poppler = render_back(path, 300).at(0).copy(0, 0, A4W, A4H);
    EXPECT_EQ(test::psnr(poppler.convertToFormat(QImage::Format_RGB888), page), INFINITY);
    const QString images = QString::fromUtf8(test::run_tool("pdfimages", {"-list", path}));
    static const QRegularExpression image_row(QStringLiteral(R"(^\s+1\s+\d+ image\s)"),
                                              QRegularExpression::MultilineOption);
    EXPECT_EQ(images.count(image_row), 3) << images.toStdString();  // one per block
}

TEST(SavePdf, MissingFolderFailsAndCreatesNothing) {
    UnicodeDir dir;
    const QString path = dir.path("不存在/out.pdf");
    try {
        save_pdf({test::solid(100, 100, Qt::red)}, path);
        FAIL() << "no WriteError";
    } catch (const WriteError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QDir::toNativeSeparators(path)));
    }
    EXPECT_TRUE(folder_entries(QFileInfo(path).absolutePath()).isEmpty());
}

// A full disk, simulated with the file-size limit (which applies to root as well).
TEST(SavePdf, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    UnicodeDir dir;
    const QString path = dir.path("已有.pdf");
    test::write_bytes(path, "the old file");
    const QString folder = QFileInfo(path).absolutePath();

    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 200 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString reason;
    try {
        save_pdf({test::noisy_page(A4W, A4H, 3)}, path);
    } catch (const WriteError& e) {
        reason = QString::fromUtf8(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(reason.contains(QString::fromStdString(std::generic_category().message(EFBIG))))
        << reason.toStdString();
    EXPECT_EQ(test::read_bytes(path), "the old file");
    EXPECT_EQ(folder_entries(folder), QStringList{"已有.pdf"});
}

TEST(SavePdf, ReadOnlyFolderFails) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    UnicodeDir dir;
    const QString folder = QFileInfo(dir.path("x")).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(save_pdf({test::solid(10, 10, Qt::red)}, dir.path("x.pdf")), WriteError);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(folder_entries(folder).isEmpty());
}

// Also when only one worker thread, or none, can be started: the caller then encodes.
class PdfWriterThreads : public testing::TestWithParam<int> {
  protected:
    void SetUp() override { fail_thread_starts_from(GetParam()); }
    void TearDown() override { fail_thread_starts_from(0); }
};

TEST_P(PdfWriterThreads, StreamsPagesAndRecyclesBuffers) {
    UnicodeDir dir;
    const QString path = dir.path("stream.pdf");
    PdfWriter writer(path);
    EXPECT_FALSE(QFile::exists(path));  // nothing at the target until finish()
    QImage page;
    int recycled = 0;
    for (int i = 0; i < 10; ++i) {
        if (page.isNull()) page = QImage(A4W, A4H, QImage::Format_RGB888);
        page.fill(QColor(25 * i, 255 - 25 * i, 128));
        page = writer.add_page(std::move(page));
        if (!page.isNull()) {
            ++recycled;
            EXPECT_EQ(page.size(), QSize(A4W, A4H));
        }
    }
    // Encoded pages are in the file before finish(): what is left is the page tree and the tables
    // (about 1 KB here) and what the file's 16 KB buffer holds, less than one of these 25 KB pages.
    while (!writer.reclaim_page().isNull()) {
    }
    const QStringList pending = folder_entries(QFileInfo(path).absolutePath());
    ASSERT_EQ(pending.size(), 1);
    const qint64 written = QFileInfo(QFileInfo(path).absoluteDir(), pending[0]).size();
    writer.finish();
    EXPECT_GE(written, QFileInfo(path).size() - 18 * 1024);
    expect_cross_references_point_at_objects(path);
    EXPECT_GE(recycled, 5);  // all but the pages the encoders hold
    EXPECT_EQ(page_sizes(path).size(), 10u);
    const auto back = render_back(path, 10);
    ASSERT_EQ(back.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(near(back[size_t(i)].pixel(5, 5), qRgb(25 * i, 255 - 25 * i, 128)));
}

// However many encoders there are, the pages waiting for them are bounded by bytes: a caller that
// fills pages faster than they are encoded waits, and gets buffers back, rather than piling up
// fresh 26 MB pages.
TEST_P(PdfWriterThreads, PagesWaitingForTheEncodersStayWithinTheirBytes) {
    UnicodeDir dir;
    const QString path = dir.path("bounded.pdf");
    const QImage scan = test::noisy_page(A4W, A4H, 5);  // slow to encode, quick to copy
    PdfWriter writer(path);
    QImage page;
    int allocated = 0;
    for (int i = 0; i < 8; ++i) {
        if (page.isNull()) {
            page = QImage(A4W, A4H, QImage::Format_RGB888);
            ++allocated;
        }
        std::memcpy(page.bits(), scan.constBits(), size_t(scan.sizeInBytes()));
        page = writer.add_page(std::move(page));
    }
    writer.finish();
    EXPECT_LE(allocated, 3);  // two pages with the encoders, one being filled
    EXPECT_EQ(page_sizes(path).size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(FailingThreadStartsFrom, PdfWriterThreads, testing::Values(0, 1, 2));

TEST(PdfWriter, UnfinishedWriterLeavesNothingBehind) {
    UnicodeDir dir;
    const QString path = dir.path("abandoned.pdf");
    {
        PdfWriter writer(path);
        writer.add_page(test::solid(100, 100, Qt::red));
    }
    EXPECT_TRUE(folder_entries(QFileInfo(path).absolutePath()).isEmpty());
}

}  // namespace
}  // namespace plenvor

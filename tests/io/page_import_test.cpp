// The pages of a PDF or OFD file one at a time: counted without drawing, each drawn at its own
// size, a page past the end or a broken page refused by its number while the others open.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "fixtures.h"
#include "io/source_import.h"
#include "io/source_list.h"
#include "multipage_files.h"

using namespace plenvor;

namespace {

struct KindCase {
    const char* ext;
    SourceKind kind;
    std::function<QByteArray(const std::vector<test::SheetPage>&)> make;
};

class DocumentPages : public testing::TestWithParam<KindCase> {
  protected:
    QString write(const char* stem, const std::vector<test::SheetPage>& pages) {
        const QString path = dir_.path(QString::fromUtf8(stem) + GetParam().ext);
        test::write_bytes(path, GetParam().make(pages));
        return path;
    }
    test::UnicodeDir dir_;
};

QString reason_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ImportError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Pixels at 300 dpi of `mm` millimetres, within the one pixel rounding may take.
void expect_pixels(int px, double mm) { EXPECT_NEAR(px, mm * 300 / 25.4, 1.0); }

TEST_P(DocumentPages, EachPageOpensAtItsOwnSize) {
    // A4, an invoice of the unusual 218 x 184 mm, an A5 page across.
    const std::vector<test::SheetPage> sheets = {
        {210, 297, Qt::red}, {218, 184, Qt::green}, {210, 148, Qt::blue}};
    const QString path = write("三页", sheets);
    EXPECT_EQ(source_page_count(path, GetParam().kind), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DocumentPage page = open_source_page(path, GetParam().kind, i);
        EXPECT_EQ(page.page_count, 3);
        ASSERT_EQ(page.image.format(), QImage::Format_RGB888);
        expect_pixels(page.image.width(), sheets[size_t(i)].w_mm);
        expect_pixels(page.image.height(), sheets[size_t(i)].h_mm);
        EXPECT_EQ(page.image.pixelColor(page.image.width() / 2, page.image.height() / 2),
                  sheets[size_t(i)].colour);
    }
    EXPECT_TRUE(reason_of([&] {
                    open_source_page(path, GetParam().kind, 3);
                }).contains(QStringLiteral("只有 3 页，没有第 4 页")));
    // The first page stands for the file as before, telling how many there are.
    const OpenedFile first = open_chosen_file(path, GetParam().ext);
    EXPECT_EQ(first.page_count, 3);
    EXPECT_EQ(first.image.pixelColor(10, 10), QColor(Qt::red));
}

TEST_P(DocumentPages, ABrokenPageIsRefusedByItsNumberAndTheOthersOpen) {
    const QString path =
        write("坏页", {{210, 297, Qt::red}, {210, 297, Qt::green, true}, {210, 297, Qt::blue}});
    EXPECT_EQ(source_page_count(path, GetParam().kind), 3);
    EXPECT_EQ(open_source_page(path, GetParam().kind, 0).image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(open_source_page(path, GetParam().kind, 2).image.pixelColor(5, 5), QColor(Qt::blue));
    const OpenedFile broken = open_chosen_page(path, GetParam().ext, 1, 3);
    EXPECT_TRUE(broken.image.isNull());
    EXPECT_TRUE(
        broken.failure_text.startsWith(QStringLiteral("无法打开:\n%1（第 2/3 页）\n").arg(path)))
        << broken.failure_text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, DocumentPages,
                         testing::Values(KindCase{".pdf", SourceKind::Pdf, test::multipage_pdf},
                                         KindCase{".ofd", SourceKind::Ofd, test::multipage_ofd}),
                         [](const auto& info) { return std::string(info.param.ext + 1); });

TEST(PageCount, RefusesWhatHasNoPagesToCount) {
    test::UnicodeDir dir;
    const QString garbage = dir.path(QStringLiteral("不是.pdf"));
    test::write_bytes(garbage, "not a pdf at all");
    EXPECT_FALSE(reason_of([&] { source_page_count(garbage, SourceKind::Pdf); }).isEmpty());
    const QString empty_ofd = dir.path(QStringLiteral("空.ofd"));
    test::write_bytes(empty_ofd, test::multipage_ofd({}));
    EXPECT_EQ(reason_of([&] { source_page_count(empty_ofd, SourceKind::Ofd); }),
              QStringLiteral("OFD 文件没有页面"));
    EXPECT_EQ(count_chosen_file(dir.path(QStringLiteral("缺.pdf")), ".pdf").page_count, 0);
    EXPECT_FALSE(
        count_chosen_file(dir.path(QStringLiteral("缺.pdf")), ".pdf").failure_text.isEmpty());
}

}  // namespace

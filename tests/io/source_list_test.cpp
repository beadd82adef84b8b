// The list logic behind the "添 加" button.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "io/source_import.h"
#include "io/source_list.h"
#include "ofd_fixtures.h"

namespace plenvor {
namespace {

TEST(AddOneFile, DamagedFileInTheMiddleLeavesTheOthersInOrder) {
    test::UnicodeDir dir;
    const QStringList names = {"一.png", "二.jpg", "三 坏.png", "四.PDF", "五 😀.bmp", "六.OFD"};
    test::save_image(test::solid(10, 10, Qt::red), dir.path(names[0]), "png");
    test::save_image(test::solid(11, 10, Qt::green), dir.path(names[1]), "jpeg");
    test::write_bytes(dir.path(names[2]), "not an image");
    test::write_pdf(dir.path(names[3]), {{72, 72, Qt::blue}});
    test::save_image(test::solid(13, 10, Qt::black), dir.path(names[4]), "bmp");
    test::write_bytes(dir.path(names[5]), test::zip_bytes(test::test_invoice()));

    SourceList items;
    std::vector<AddOutcome> outcomes;
    for (const QString& name : names) {
        const QString p = dir.path(name);
        outcomes.push_back(add_one_file(items, p, file_extension(p)));
    }

    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].path, dir.path(names[0]));
    EXPECT_EQ(items[1].path, dir.path(names[1]));
    EXPECT_EQ(items[2].path, dir.path(names[3]));
    EXPECT_EQ(items[3].path, dir.path(names[4]));
    EXPECT_EQ(items[1].image.width(), 11);
    EXPECT_EQ(items[2].image.size(), QSize(300, 300));   // 1 inch at 300 dpi
    EXPECT_EQ(items[4].image.size(), QSize(1181, 590));  // 100 x 50 mm
    for (const SourceItem& item : items) EXPECT_EQ(item.image.format(), QImage::Format_RGB888);

    EXPECT_EQ(outcomes[0].kind, AddOutcome::Added);
    EXPECT_EQ(outcomes[0].label, names[0]);
    EXPECT_EQ(outcomes[3].label, QStringLiteral("四.PDF [PDF]"));
    EXPECT_EQ(outcomes[4].label, names[4]);
    EXPECT_EQ(outcomes[5].label, QStringLiteral("六.OFD [OFD]"));
    ASSERT_EQ(outcomes[2].kind, AddOutcome::Failed);
    const QString prefix = QStringLiteral("无法打开:\n") + dir.path(names[2]) + u'\n';
    EXPECT_TRUE(outcomes[2].failure_text.startsWith(prefix))
        << outcomes[2].failure_text.toStdString();
    EXPECT_GT(outcomes[2].failure_text.size(), prefix.size());  // a reason follows
}

TEST(AddOneFile, ExactDuplicatePathIsSkippedOtherSpellingIsNot) {
    test::UnicodeDir dir;
    const QString p = dir.path("a.png");
    test::save_image(test::solid(5, 5, Qt::red), p, "png");
    SourceList items;
    EXPECT_EQ(add_one_file(items, p, ".png").kind, AddOutcome::Added);
    const AddOutcome again = add_one_file(items, p, ".png");
    EXPECT_EQ(again.kind, AddOutcome::Duplicate);
    EXPECT_TRUE(again.failure_text.isEmpty());
    EXPECT_EQ(items.size(), 1u);
    // The same file through another path text is another item.
    const QString other = dir.root() + "/./" + p.mid(dir.root().size() + 1);
    EXPECT_EQ(add_one_file(items, other, ".png").kind, AddOutcome::Added);
    EXPECT_EQ(items.size(), 2u);
}

TEST(AddOneFile, ExtensionArgumentChoosesTheRoute) {
    // The caller's extension decides: a PDF handed over as an image fails, and the failure
    // text names the path as given.
    test::UnicodeDir dir;
    const QString p = dir.path("doc.pdf.bak");
    test::write_pdf(p, {{72, 72, Qt::blue}});
    SourceList items;
    const AddOutcome out = add_one_file(items, p, file_extension(p));
    EXPECT_EQ(out.kind, AddOutcome::Failed);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(add_one_file(items, p, ".pdf").kind, AddOutcome::Added);
}

}  // namespace
}  // namespace plenvor

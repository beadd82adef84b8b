// Large JPEG photos are decoded reduced to what their page needs: every document keeps the
// size and place the full photo gives it, with pixels within 45 dB of the full photo's.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "io/source_import.h"
#include "run_compose.h"
#include "tests/common/photo.h"

namespace {

QList<QImage> run_pages(const QStringList& args, const QString& out) {
    const ComposeRun run = run_compose(QStringList(args) << "--png-dir" << out);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QList<QImage> pages;
    for (const QString& name : QDir(out).entryList({"page-*.png"}, QDir::Files, QDir::Name))
        pages << QImage(QDir(out).filePath(name)).convertToFormat(QImage::Format_RGB888);
    return pages;
}

TEST(ReducedJpegCli, DocumentsKeepSizeAndPlace) {
    struct Case {
        const char* name;
        QStringList options;
        QSize photo;
        QRect document;  // on page 1
    };
    const Case cases[] = {
        // 4000 x 2520 into a 1170 x 1683 cell: 1170 x 737, decoded at 1/2.
        {"ticket", {"ticket", "--mode", "four"}, {4000, 2520}, {64, 538, 1170, 737}},
        // Turned first: 3780 x 6000 upright, 1060 x 1683 in the cell, decoded at 1/2.
        {"ticket_turned",
         {"ticket", "--mode", "four", "--turn", "left"},
         {6000, 3780},
         {119, 65, 1060, 1683}},
        // Stretched to the card, 1057 x 683, decoded at 1/2.
        {"id", {"id"}, {4000, 3000}, {712, 565, 1057, 683}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString jpeg = dir.filePath("照片.jpg");
        ASSERT_TRUE(photo(c.photo.width(), c.photo.height()).save(jpeg, "JPG", 90));
        // The same pixels as the full decode gives them, in a file that is never reduced.
        const QString png = dir.filePath("full.png");
        ASSERT_TRUE(plenvor::decode_image_file(jpeg).save(png));
        const QList<QImage> reduced = run_pages(QStringList(c.options) << jpeg, dir.filePath("r"));
        const QList<QImage> full = run_pages(QStringList(c.options) << png, dir.filePath("f"));
        ASSERT_EQ(reduced.size(), 1) << c.name;
        ASSERT_EQ(full.size(), 1) << c.name;
        // White around the document on both; the document itself within 45 dB.
        QImage white(full[0].size(), QImage::Format_RGB888);
        white.fill(Qt::white);
        for (const QImage& page : {reduced[0], full[0]}) {
            QImage around = page.copy();
            for (int y = c.document.top(); y <= c.document.bottom(); ++y)
                std::fill_n(around.scanLine(y) + 3 * c.document.left(), 3 * c.document.width(),
                            uchar(255));
            EXPECT_EQ(around, white) << c.name;
        }
        EXPECT_FALSE(reduced[0] == full[0]) << c.name << ": the photo was not decoded reduced";
        EXPECT_GE(psnr_in(reduced[0], full[0], c.document), 45.0) << c.name;
        // Nothing white is left at the document's edges.
        EXPECT_NE(full[0].pixel(c.document.topLeft()), qRgb(255, 255, 255)) << c.name;
        EXPECT_NE(full[0].pixel(c.document.bottomRight()), qRgb(255, 255, 255)) << c.name;
    }
}

}  // namespace

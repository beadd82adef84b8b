// plenvor-compose with OFD packages: parts the document names but lacks, end to end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ofd_fixtures.h"
#include "run_compose.h"

namespace {

QString write_package(const QTemporaryDir& dir, const QString& name,
                      const plenvor::test::OfdFiles& files) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plenvor::test::zip_bytes(files));
    return path;
}

int pixels_of(const QImage& page, QRgb colour) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) n += (page.pixel(x, y) | 0xff000000u) == colour;
    return n;
}

TEST(ComposeOfd, NamedButMissingPartsLeaveTheRestOfThePage) {
    plenvor::test::OfdFiles files = plenvor::test::test_invoice();
    for (const char* part : {"Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml",
                             "Doc_0/Tpls/Tpl_0/Content.xml", "Doc_0/Annots/Annotations.xml"})
        files.erase(part);
    QTemporaryDir dir;
    const QString ofd = write_package(dir, "缺部件.ofd", files);
    const QString out = dir.filePath("pages");
    const ComposeRun run = run_compose({"invoice", "--mode", "single", "--png-dir", out, ofd});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QImage page(QDir(out).filePath("page-001.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(pixels_of(page, qRgb(255, 0, 255)), 10000);  // the seal
    EXPECT_EQ(pixels_of(page, qRgb(255, 255, 0)), 0);      // the template's squares
    EXPECT_EQ(pixels_of(page, qRgb(255, 128, 0)), 0);      // the annotation
}

}  // namespace

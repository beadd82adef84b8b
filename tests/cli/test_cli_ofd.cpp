// plenvor-compose with OFD packages, end to end: parts the document names but lacks, and
// packages that would make the reader do enormous work.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ofd_fixtures.h"
#include "ofd_hostile.h"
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

// The largest resident size any finished child of this process reached, in bytes.
qint64 children_peak_bytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Each answered within 5 s and 1 GB: refused, saying which limit the package passed, or drawn
// when the repetition costs nothing once each part is read once. The sanitizers slow every
// run and inflate its resident size, so there only the time is held, and more loosely.
TEST(ComposeOfd, HostilePackagesAnsweredWithinTheBudget) {
#ifdef PLENVOR_SANITIZED
    const qint64 max_ms = 15'000;
#else
    const qint64 max_ms = 5'000;
#endif
    QTemporaryDir dir;
    for (const plenvor::test::HostileOfd& c : plenvor::test::hostile_ofds()) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.zip);
        f.close();
        const QString out = dir.filePath("out.pdf");
        QElapsedTimer clock;
        clock.start();
        const ComposeRun run = run_compose({"invoice", "-o", out, f.fileName()});
        const qint64 ms = clock.elapsed();
        EXPECT_LT(ms, max_ms) << c.name;
        if (c.reason) {
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason)))
                << c.name << ": " << run.err.toStdString();
            EXPECT_FALSE(QFile::exists(out)) << c.name;
        } else {
            EXPECT_EQ(run.status, 0) << c.name << ": " << run.err.toStdString();
        }
        QFile::remove(out);
#ifndef PLENVOR_SANITIZED
        EXPECT_LT(children_peak_bytes(), qint64(1) << 30) << c.name;
#endif
    }
}

}  // namespace

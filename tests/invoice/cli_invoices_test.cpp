// plenvor-compose invoices and --skip-duplicates, run as a user would on sample files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "invoice/invoice_data.h"
#include "synthetic/sample_invoices.h"
#include "tests/cli/run_compose.h"

using namespace plenvor::synthetic;

namespace {

// Runs the command on sample files written to a temporary folder, then checks its exit status,
// both output streams and the files it leaves. The tests share two invoices with different
// numbers, which they save as PDF, OFD or photo, so a duplicate is made by saving one invoice
// twice. GoogleTest builds a new fixture for each test, so no test sees another's files, and the
// folder goes when the fixture does.
class InvoicesCommand : public testing::Test {
  protected:
    // Returns the full path, ready to be passed as an argument. The QFile closes on return, so the
    // bytes are on disk before the command runs. A failed open is recorded but does not stop the
    // test.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Encodes the picture in memory first, so that photos reach the disk through write() like the
    // other samples.
    QString photo(const QString& name, const SampleInvoice& s) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        invoice_photo(s, 4).save(&b, "JPEG", 60);
        return write(name, bytes);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    const SampleInvoice digital_ = sample_invoice(InvoiceKind::Digital, 21);
    const SampleInvoice old_ = sample_invoice(InvoiceKind::OldVat, 22);
    QTemporaryDir dir_;
};

TEST_F(InvoicesCommand, ListsEachFileTheTotalsAndTheDuplicates) {
    QImage blank(400, 300, QImage::Format_RGB888);
    blank.fill(Qt::white);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    blank.save(&b, "PNG");
    // The order matters: the list numbers files from 1, and the photo in third place shows the
    // invoice of the first, so it is the copy.
    const QStringList files = {write(QStringLiteral("三月.pdf"), invoice_pdf(digital_)),
                               write(QStringLiteral("old.ofd"), invoice_ofd(old_)),
                               photo(QStringLiteral("手机.jpg"), digital_),
                               write(QStringLiteral("blank.png"), png)};
    const QString csv = path(QStringLiteral("清单.csv"));
    const ComposeRun run = run_compose(QStringList{"invoices", "--csv", csv} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four files, the totals and one duplicate pair make six lines; the empty part after the last
    // newline is skipped.
    ASSERT_EQ(lines.size(), 6) << run.out.toStdString();
    // The two tabs after the path enclose an empty code, which this invoice lacks, and the closing
    // tab an empty remark.
    EXPECT_EQ(lines[0], QStringLiteral("1\t%1\t\t%2\t%3\t¥%4\tQR+文字\t")
                            .arg(files[0], digital_.number, digital_.date.toString(Qt::ISODate),
                                 plenvor::invoice::fen_text(digital_.total_fen)));
    EXPECT_TRUE(lines[1].startsWith(
        QStringLiteral("2\t%1\t%2\t%3\t").arg(files[1], old_.code, old_.number)));
    // The photo is read from its QR code alone, where the PDF gave QR and text. The remark counts
    // from 1, so it points at files[0].
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tQR\t重复第 1 张"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\t未识别"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("共 4 张 · 价税合计 ¥")));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral(" · 未识别 1 张 · 重复 1 张")));
    EXPECT_EQ(lines[5], QStringLiteral("重复：%1 与 %2 是同一张发票").arg(files[2], files[0]));

    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF序号,文件,"));
    // One line end for the header and one for each of the four files, the unrecognised one
    // included.
    EXPECT_EQ(bytes.count("\r\n"), 5);
    EXPECT_TRUE(bytes.contains(("," + old_.seller + ",").toUtf8()));

    // The same files that listed with status 0 now end with 4; the first two alone hold no copy
    // and give 0.
    EXPECT_EQ(run_compose(QStringList{"invoices", "--fail-on-duplicates"} + files).status, 4);
    EXPECT_EQ(run_compose({"invoices", "--fail-on-duplicates", files[0], files[1]}).status, 0);
}

TEST_F(InvoicesCommand, FailuresAreNamedAndLeaveTheCsvTargetAlone) {
    const QString pdf = write(QStringLiteral("a.pdf"), invoice_pdf(digital_));
    // One unreadable file makes the status 1, yet it still gets its row on stdout besides the
    // message on stderr.
    const ComposeRun missing = run_compose({"invoices", pdf, path(QStringLiteral("missing.png"))});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.contains(QStringLiteral("\t无法打开\n")));
    EXPECT_TRUE(missing.err.contains(QStringLiteral("无法打开:")));

    // A folder in the CSV's place is not replaced by a file; an existing list is.
    const QString folder = path(QStringLiteral("list.csv"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const ComposeRun to_folder = run_compose({"invoices", "--csv", folder, pdf});
    EXPECT_EQ(to_folder.status, 1);
    EXPECT_TRUE(to_folder.err.contains(QStringLiteral("无法写入文件")))
        << to_folder.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The old content has no byte order mark, so finding one at the start shows that the file was
    // rewritten.
    const QString old_list = write(QStringLiteral("old.csv"), "old");
    ASSERT_EQ(run_compose({"invoices", "--csv", old_list, pdf}).status, 0);
    QFile list(old_list);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().startsWith("\xEF\xBB\xBF"));

    // Wrong usage has its own status, 2: no files at all, or an option without its value.
    EXPECT_EQ(run_compose({"invoices"}).status, 2);
    EXPECT_EQ(run_compose({"invoices", "--csv"}).status, 2);
}

TEST_F(InvoicesCommand, SkipDuplicatesLeavesOutLaterCopies) {
    // The copy is in another format than its original and does not directly follow it, so neither
    // equal bytes nor neighbouring places can give it away.
    const QStringList files = {write(QStringLiteral("a.pdf"), invoice_pdf(digital_)),
                               write(QStringLiteral("b.ofd"), invoice_ofd(old_)),
                               write(QStringLiteral("a.ofd"), invoice_ofd(digital_))};
    // The content of each file in a folder, in name order. Comparing two such lists compares the
    // number of pages and their exact bytes; Base64 keeps binary data intact in a QString.
    const auto pages = [](const QString& dir) {
        QStringList bytes;
        for (const QString& name : QDir(dir).entryList(QDir::Files)) {
            QFile f(QDir(dir).filePath(name));
            f.open(QIODevice::ReadOnly);
            bytes << QString::fromLatin1(f.readAll().toBase64());
        }
        return bytes;
    };
    // Modes that place every file, so the copy left out shows on the pages.
    for (const auto& [command, mode] :
         {std::pair{"invoice", "multi"}, std::pair{"ticket", "four"}}) {
        SCOPED_TRACE(command);
        const QString skipped = path(QStringLiteral("skipped-") + QLatin1String(command));
        const ComposeRun run = run_compose(
            QStringList{command, "--mode", mode, "--skip-duplicates", "--png-dir", skipped} +
            files);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.trimmed(),
                  QStringLiteral("重复，跳过：%1（与 %2 相同）").arg(files[2], files[0]));
        const QString two = path(QStringLiteral("two-") + QLatin1String(command));
        ASSERT_EQ(
            run_compose({command, "--mode", mode, "--png-dir", two, files[0], files[1]}).status, 0);
        // Skipping must give the same pages as never naming the copy. The run without the option
        // must differ, or this equality would prove nothing.
        EXPECT_EQ(pages(skipped), pages(two));
        const QString all = path(QStringLiteral("all-") + QLatin1String(command));
        ASSERT_EQ(
            run_compose(QStringList{command, "--mode", mode, "--png-dir", all} + files).status, 0);
        EXPECT_NE(pages(all), pages(two));
    }
}

// With --all-pages the copy's every page goes, its list of goods with it, each named.
TEST_F(InvoicesCommand, SkipDuplicatesTakesACopysContinuationPagesWithIt) {
    // Two files with the same bytes, each of two pages.
    const QByteArray bytes = invoices_pdf({&digital_, nullptr});
    const QString first = write(QStringLiteral("专票.pdf"), bytes);
    const QString copy = write(QStringLiteral("专票 副本.pdf"), bytes);
    const QString skipped = path(QStringLiteral("skipped")), alone = path(QStringLiteral("alone"));
    const ComposeRun run = run_compose({"invoice", "--mode", "multi", "--all-pages",
                                        "--skip-duplicates", "--png-dir", skipped, first, copy});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString page1 = QStringLiteral("%1（第 1/2 页）");
    // %2 is used twice: both pages of the copy are reported against page 1 of the first file, not
    // page against page.
    EXPECT_EQ(
        run.err.trimmed(),
        QStringLiteral("重复，跳过：%1（与 %2 相同）\n重复，跳过：%3（与 %2 相同）")
            .arg(page1.arg(copy), page1.arg(first), QStringLiteral("%1（第 2/2 页）").arg(copy)));
    ASSERT_EQ(run_compose({"invoice", "--mode", "multi", "--all-pages", "--png-dir", alone, first})
                  .status,
              0);
    // A single sheet, identical to the one made from the first file alone, shows that neither page
    // of the copy was placed.
    EXPECT_EQ(QDir(skipped).entryList(QDir::Files), QStringList{"page-001.png"});
    QFile a(QDir(skipped).filePath("page-001.png")), b(QDir(alone).filePath("page-001.png"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

}  // namespace

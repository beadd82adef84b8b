// What the tool is given to read: names that are not UTF-8 are used as they are, and what
// cannot be a document is refused at once, in the same words whatever the file's format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "run_compose.h"

namespace {

ComposeRun run_shell(const QString& script, const QStringList& args = {}) {
    QProcess process;
    process.start("bash", QStringList{"-c", "C=\"$0\"; " + script, PLENVOR_COMPOSE} + args);
    process.waitForFinished(60'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// "发票.png" and "输出.pdf" in GBK, as unzip leaves names from an archive made on Windows.
TEST(InputFiles, NamesThatAreNotUtf8AreUsedAsTheyAre) {
    QTemporaryDir dir;
    QImage img(600, 400, QImage::Format_RGB888);
    img.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(img.save(dir.filePath("plain.png")));
    const QByteArray in = QFile::encodeName(dir.path()) + "/\xB7\xA2\xC6\xB1.png";
    const QByteArray out = QFile::encodeName(dir.path()) + "/\xCA\xE4\xB3\xF6.pdf";
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("plain.png")).constData(), in.constData()),
              0);
    const ComposeRun run = run_shell(
        "cd \"$1\" && \"$C\" invoice -o \"$(printf '\\312\\344\\263\\366.pdf')\" "
        "\"$(printf '\\267\\242\\306\\261.png')\"",
        {dir.path()});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(out.constData(), &st), 0) << "the output is not under the name given";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_GT(st.st_size, 100);
    // Nothing else was written beside them (Qt lists no such names, the shell does).
    EXPECT_EQ(run_shell("ls -A \"$1\" | wc -l", {dir.path()}).out.trimmed(), "2");

    // A folder of pages named "页" in GBK, where a page left by an earlier, longer run goes.
    const QByteArray pages = QFile::encodeName(dir.path()) + "/\xD2\xB3";
    ASSERT_EQ(::mkdir(pages.constData(), 0755), 0);
    ASSERT_EQ(::close(::creat((pages + "/page-009.png").constData(), 0644)), 0);
    const ComposeRun png_run = run_shell(
        "cd \"$1\" && \"$C\" invoice --png-dir \"$(printf '\\322\\263')\" "
        "\"$(printf '\\267\\242\\306\\261.png')\"",
        {dir.path()});
    EXPECT_EQ(png_run.status, 0) << png_run.err.toStdString();
    EXPECT_EQ(
        run_shell("cd \"$1\" && ls -A \"$(printf '\\322\\263')\"", {dir.path()}).out.trimmed(),
        "page-001.png");

    ::unlink((pages + "/page-001.png").constData());  // QTemporaryDir cannot remove what it
    ::rmdir(pages.constData());                       // cannot name
    ::unlink(in.constData());
    ::unlink(out.constData());
}

// Refused at once with the reason, and the same reason for every format.
TEST(InputFiles, WhatCannotBeADocumentIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("管道.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero.pdf")));
    for (const char* empty : {"空.png", "空.pdf", "空.ofd", "空.jpg"}) {
        QFile f(dir.filePath(QString::fromUtf8(empty)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const char* text : {"文本.png", "文本.pdf", "文本.ofd"}) {
        QFile f(dir.filePath(QString::fromUtf8(text)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello, this is plain text\n");
    }
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"管道.pdf", "不是普通文件"},
        {"zero.pdf", "不是普通文件"},
        {"空.png", "文件是空的"},
        {"空.pdf", "文件是空的"},
        {"空.ofd", "文件是空的"},
        {"空.jpg", "文件是空的"},
        {"文本.png", "不是有效的图片文件"},
        {"文本.pdf", "不是有效的 PDF 文件：文件中找不到任何 PDF 对象"},
        {"文本.ofd", "不是 OFD 文件"},
        {"没有.pdf", "文件不存在"},
        {"没有.png", "文件不存在"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        const ComposeRun run = run_compose({"invoice", "-o", dir.filePath("out.pdf"), path});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << run.err.toStdString();
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pdf")));
}

}  // namespace

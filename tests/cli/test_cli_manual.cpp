// The manual page and the usage text describe every option the commands' tables read, so that
// an option added to a table cannot be left out of either.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include "cli/commands.h"
#include "run_compose.h"

namespace {

struct CommandTable {
    const char* command;
    QStringList options;
};

std::vector<CommandTable> every_table() {
    using namespace plenvor::cli;
    return {{"invoice", compose_option_names()},
            {"ticket", compose_option_names()},
            {"id", id_option_names()},
            {"invoices", invoices_option_names()}};
}

QString manual_page() {
    QFile f(QStringLiteral(PLENVOR_MANUAL));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Where the page describes the options: from ".SH OPTIONS" to the next section.
QString options_section(const QString& page) {
    const qsizetype from = page.indexOf(QStringLiteral("\n.SH OPTIONS"));
    if (from < 0) return {};
    const qsizetype to = page.indexOf(QStringLiteral("\n.SH "), from + 1);
    return page.mid(from, to < 0 ? -1 : to - from);
}

// An option as groff source writes it, every dash escaped, at the start of an entry's tag
// (".B --x", ".BI --x ...", ".BR --x ..."), so that a mention in passing does not count.
bool described(const QString& section, const QString& option) {
    QString escaped = option;
    escaped.replace(u'-', QStringLiteral("\\-"));
    const QRegularExpression tag(
        QStringLiteral(R"(\n\.TP\n\.B[IR]? %1(\s|$))").arg(QRegularExpression::escape(escaped)));
    return tag.match(section).hasMatch();
}

// A word of the usage text: "[--cut-lines]", "-o FILE.pdf", "--mode single|...".
bool in_usage(const QString& usage, const QString& option) {
    const QRegularExpression word(
        QStringLiteral(R"((^|[\s\[])%1([\s\]]|$))").arg(QRegularExpression::escape(option)));
    return word.match(usage).hasMatch();
}

TEST(Manual, DescribesEveryOptionOfEveryTableAndSoDoesTheUsage) {
    const QString page = manual_page();
    ASSERT_FALSE(page.isEmpty()) << PLENVOR_MANUAL;
    const QString section = options_section(page);
    ASSERT_FALSE(section.isEmpty());
    const ComposeRun help = run_compose({QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0);
    for (const CommandTable& t : every_table()) {
        ASSERT_FALSE(t.options.isEmpty()) << t.command;
        for (const QString& option : t.options) {
            EXPECT_TRUE(described(section, option))
                << t.command << " " << option.toStdString() << " has no entry in the manual page";
            EXPECT_TRUE(in_usage(help.out, option))
                << t.command << " " << option.toStdString() << " is not in --help";
        }
    }
}

}  // namespace

#pragma once
// Runs the built plenvor-compose and captures what it says.
#include <QProcess>
#include <QString>
#include <QStringList>

struct ComposeRun {
    int status = -1;
    QString out;
    QString err;
};

inline ComposeRun run_compose(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(PLENVOR_COMPOSE), args);
    process.waitForFinished(120'000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

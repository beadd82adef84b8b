#pragma once
// What every window test starts from: a fresh App in a main window of its own for each test
// function, with dialogs that answer from the test's script (`log_`) and a spooler that keeps
// its jobs (`spooler_`), and the ways a user reaches the tabs' buttons.
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"

namespace plenvor::test {

class WindowFixture : public QObject {
  protected:
    QTemporaryDir dir_;
    std::unique_ptr<QMainWindow> root_;
    DialogLog log_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<App> app_;

    // A new window with an empty dialog log, on the spooler as the test has set it.
    void open_window() {
        log_ = {};
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<FakeDialogs>(log_);
        services.spooler = &spooler_;
        app_ = std::make_unique<App>(root_.get(), std::move(services));
    }
    void close_window() {
        app_.reset();
        root_.reset();
    }

    QWidget* tab(int i) const { return app_->nb->widget(i); }

    // Clicks, with the mouse, the button of tab `t` whose caption is `text`.
    void click(int t, const QString& text) {
        for (auto* b : tab(t)->findChildren<QPushButton*>())
            if (b->text() == text) return QTest::mouseClick(b, Qt::LeftButton);
        QFAIL(qPrintable("no button " + text));
    }

    // Writes `bytes` as the file `name` in the test's folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture");
        f.write(bytes);
        return path;
    }
};

}  // namespace plenvor::test

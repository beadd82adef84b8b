#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTranslator>
#include <memory>

#include "app/app.h"
#ifdef _WIN32
#include "app/win/single_instance_win.h"
#else
#include "app/single_instance.h"
#endif

int main(int argc, char** argv) {
    // Command-line arguments mean nothing to the program; Qt gets them for its own options.
    QApplication qapp(argc, argv);
    // Ties the window and the tray icon to the desktop entry "plenvor" (icon, name in docks).
    QGuiApplication::setDesktopFileName(QStringLiteral("plenvor"));
    // Qt's own dialogs (file dialogs, message box buttons) speak the program's language.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
#ifdef _WIN32
    plenvor::win::ensure_single_instance();
#else
    plenvor::_ensure_single_instance();
#endif
    auto root = std::make_unique<QMainWindow>();
    {
        plenvor::App app(root.get());
        root->show();
        QApplication::exec();
    }
    root.reset();
    return 0;
}

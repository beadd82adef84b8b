#include <QApplication>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "app/app.h"
#include "app/file_handover.h"
#ifdef _WIN32
#include "app/win/single_instance_win.h"
#else
#include "app/single_instance.h"
#endif

namespace {
// The files this start was given (a double-click, "打开方式", a drop on the icon).
QStringList files_given;
}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    // Ties the window and the tray icon to the desktop entry "plenvor" (icon, name in docks).
    QGuiApplication::setDesktopFileName(QStringLiteral("plenvor"));
    // Qt's own dialogs (file dialogs, message box buttons) speak the program's language.
    QTranslator qt_texts;
    if (qt_texts.load(QStringLiteral("qtbase_zh_CN"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_texts);
    files_given = plenvor::given_files(QCoreApplication::arguments());
#ifdef _WIN32
    plenvor::win::ensure_single_instance(files_given.isEmpty() ? nullptr : +[] {
        return plenvor::hand_files_to_running_window(plenvor::handover_channel(), files_given);
    });
#else
    plenvor::_ensure_single_instance(files_given);
#endif
    // What the window remembers between runs, in the platform's usual place: an INI file
    // under ~/.config/Plenvor on Linux, the registry (HKCU\Software\Plenvor) on Windows.
    // It outlives the window, whose controls keep it current.
    QSettings settings(QStringLiteral("Plenvor"), QStringLiteral("Plenvor"));
    auto root = std::make_unique<QMainWindow>();
    {
        plenvor::AppServices services;
        services.settings = &settings;
        plenvor::App app(root.get(), std::move(services));
        // Files from later starts, handed over while this window runs.
        plenvor::HandoverReceiver receiver(
            [&app](const QStringList& files) { app._open_given_files(files); }, nullptr);
        receiver.listen(plenvor::handover_channel());
        root->show();
        if (!files_given.isEmpty())
            QTimer::singleShot(0, root.get(), [&app] { app._open_given_files(files_given); });
        QApplication::exec();
    }
    root.reset();
    return 0;
}

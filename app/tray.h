#pragma once
// The tray icon: the program's icon with the tooltip "Plenvor v2.0" and a small menu. Its
// actions only post the real work to the event loop (a zero-delay timer), so nothing runs
// inside the tray's own callbacks.
#include <QImage>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace plenvor {

class Tray : public QObject {
  public:
    // The menu: "Plenvor v2.0" (disabled), separator, "显示主窗口" (the default entry, also run
    // by a left click on the icon), separator, "退出". The icon appears only where the desktop
    // has a tray; elsewhere the object holds just its menu.
    Tray(const QImage& icon, QObject* context, std::function<void()> show_window,
         std::function<void()> quit);
    ~Tray() override;

    QMenu* menu() const { return menu_.get(); }
    QAction* show_action() const { return show_; }
    QAction* quit_action() const { return quit_; }
    bool visible() const;
    // Takes the icon off the tray; the menu goes with the object.
    void stop();

  private:
    std::unique_ptr<QMenu> menu_;
    QAction* show_ = nullptr;
    QAction* quit_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace plenvor

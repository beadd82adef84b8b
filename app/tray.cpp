#include "app/tray.h"

#include <QFont>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/title.h"

namespace plenvor {

namespace {
// The work of a menu entry, posted to the event loop instead of run inside the tray's call.
std::function<void()> posted(QObject* context, std::function<void()> work) {
    return [context, work = std::move(work)] { QTimer::singleShot(0, context, work); };
}
}  // namespace

Tray::Tray(const QImage& icon, QObject* context, std::function<void()> show_window,
           std::function<void()> quit)
    : menu_(std::make_unique<QMenu>()) {
    QAction* title = menu_->addAction(window_title());
    title->setEnabled(false);
    menu_->addSeparator();
    show_ = menu_->addAction(QStringLiteral("显示主窗口"));
    menu_->setDefaultAction(show_);  // drawn emphasised
    menu_->addSeparator();
    quit_ = menu_->addAction(QStringLiteral("退出"));
    const auto show_posted = posted(context, std::move(show_window));
    QObject::connect(show_, &QAction::triggered, this, show_posted);
    QObject::connect(quit_, &QAction::triggered, this, posted(context, std::move(quit)));

    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;  // no tray on this desktop
    icon_ = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(icon)));
    icon_->setToolTip(window_title());
    icon_->setContextMenu(menu_.get());
    QObject::connect(icon_.get(), &QSystemTrayIcon::activated, this,
                     [show_posted](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Trigger) show_posted();
                     });
    icon_->show();
}

Tray::~Tray() { stop(); }

bool Tray::visible() const { return icon_ && icon_->isVisible(); }

void Tray::stop() {
    if (icon_) icon_->hide();
    icon_.reset();
}

}  // namespace plenvor

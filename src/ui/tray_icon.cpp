#include "ui/tray_icon.h"

#include <QAction>
#include <QMenu>

#include "app/desktop_host.h"
#include "app/desktop_rules.h"
#include "app/settings_host.h"
#include "ui/desktop_actions.h"
#include "ui/qt_text.h"
#include "ui/tvk_dialer.h"

namespace tvk {

TrayIcon::TrayIcon(SettingsHost& settings, DesktopHost& desktop, TvkDialer& window, DesktopActions& actions)
    : settings_(settings), window_(window), menu_(new QMenu), icon_(new QSystemTrayIcon(this)) {
    menu_->setObjectName(QStringLiteral("TrayMenu"));
    capture_ = menu_->addAction(QString());
    capture_->setObjectName(QStringLiteral("tray_capture"));
    QAction* show = menu_->addAction(QStringLiteral("显示"));
    show->setObjectName(QStringLiteral("tray_show"));
    QAction* quit = menu_->addAction(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("tray_exit"));
    connect(capture_, &QAction::triggered, this, [&actions] { actions.ToggleCapture(); });
    connect(show, &QAction::triggered, this, [this] { window_.ShowNormal(); });
    connect(quit, &QAction::triggered, this, [&desktop] { desktop.Quit(); });
    connect(menu_, &QMenu::aboutToShow, this, &TrayIcon::Refresh);
    Refresh();

    icon_->setIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    icon_->setToolTip(QStringLiteral("双击弹出"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
    icon_->show();
}

TrayIcon::~TrayIcon() {
    icon_->hide();
    delete menu_;
}

void TrayIcon::Refresh() {
    capture_->setText(ToQ(TrayCaptureLabel(settings_.Settings())));
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick)
        window_.ShowNormal();
}

void TrayIcon::HideWindow() {
    // Asked at each click, not once at start: the desktop's panel may have come or gone since.
    if (!trayAvailable_()) {
        window_.showMinimized();
        return;
    }
    // An icon shown before the panel's tray existed was never docked (X11 trays take icons only
    // when they are shown): showing it again docks it, so the hidden window can be found.
    if (!icon_->geometry().isValid()) {
        icon_->hide();
        icon_->show();
    }
    window_.hide();
}

}  // namespace tvk

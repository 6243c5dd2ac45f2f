#pragma once
// The notification-area icon (tip "双击弹出") and its menu: "取词: 开/关 (Ctrl + F10)", "显示",
// "退出". A double click shows the main window. Where the desktop has no notification area, the
// main window's "btnMin" minimises instead of hiding, so the window can always be found again.
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QAction;
class QMenu;

namespace tvk {

class DesktopActions;
class DesktopHost;
class SettingsHost;
class TvkDialer;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    // `settings`: the capture item's label; `desktop`: "退出".
    TrayIcon(SettingsHost& settings, DesktopHost& desktop, TvkDialer& window, DesktopActions& actions);
    ~TrayIcon() override;

    // The capture item follows the `shortcut` setting.
    void Refresh();
    // "btnMin": hide to the tray (or minimise when there is no tray).
    void HideWindow();
    // Whether the desktop has a notification area at this moment (a panel can start after the
    // program, or go); QSystemTrayIcon::isSystemTrayAvailable unless a test says otherwise.
    void SetTrayProbe(std::function<bool()> probe) { trayAvailable_ = std::move(probe); }
    QMenu* Menu() const { return menu_; }
    QSystemTrayIcon* Icon() const { return icon_; }
    // The icon was clicked; a double click shows the main window.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

  private:
    SettingsHost& settings_;
    TvkDialer& window_;
    QMenu* menu_;
    QAction* capture_;
    QSystemTrayIcon* icon_;
    std::function<bool()> trayAvailable_ = &QSystemTrayIcon::isSystemTrayAvailable;
};

}  // namespace tvk

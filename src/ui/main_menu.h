#pragma once
// CDuiMenu: the main menu behind "btnMenu" (skin meun.ui), made at each click and gone when it
// closes. The switch items show their setting at open ("来电弹屏: 开", "屏幕取词: 关(Ctrl+F10)",
// "自动录音：开") and keep the state in their "tag" property (1 on, 0 off).
#include <QMenu>
#include <memory>

namespace Ui {
class MenuSkin;
}

namespace tvk {

class DesktopActions;
class DesktopHost;
class LockHost;
class SettingsHost;

class CDuiMenu : public QMenu {
    Q_OBJECT
  public:
    CDuiMenu(SettingsHost& settings, LockHost& lock, DesktopHost& desktop, DesktopActions& actions,
             QWidget* mainWindow);
    ~CDuiMenu() override;

    QAction* Item(const char* name) const;

  private:
    void ShowSettings();
    void Connect();

    SettingsHost& settings_;
    LockHost& lock_;
    DesktopHost& desktop_;
    DesktopActions& actions_;
    std::unique_ptr<Ui::MenuSkin> ui_;
};

}  // namespace tvk

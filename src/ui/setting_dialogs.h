#pragma once
// The settings dialogs of the main menu and the main window's buttons, on CSettingBaseUI.
// Their contents are built in code; each control carries a name for code and tests.
#include <QPointer>

#include "ui/setting_base.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tvk {

class DesktopHost;
class NumberLocationHost;
class SettingsHost;

// "出局号设置" (mode kPrefix) and "本地区号设置" (mode kAreaCode). "确定" sends the text to the
// box; the setting changes only when the box confirms it.
class CSettingPrefix : public CSettingBaseUI {
    Q_OBJECT
  public:
    enum Mode { kPrefix = 0, kAreaCode = 1 };
    CSettingPrefix(SettingsHost& settings, QWidget* mainWindow, Mode mode);
};

// "IP设置": the smart IP dialling switch takes effect at once; "保存" keeps the carrier prefix.
class CSettingIP : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingIP(SettingsHost& settings, QWidget* mainWindow);

  private:
    void ShowSwitch();
    SettingsHost& settings_;
    QPushButton* switch_;
    bool on_;
};

// "代理设置": address and port; the port edit never holds a text above "65535".
class CSettingProxy : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingProxy(SettingsHost& settings, QWidget* mainWindow);
};

// "归属地查询": the location (and area code) of a number.
class CSettingQuery : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingQuery(NumberLocationHost& location, QWidget* mainWindow);
};

// "配置管理系统信息": the management system's IP (the only peer the management link accepts),
// port and user ID, kept in the INI file's [mgmt] section.
class CSettingSystem : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingSystem(SettingsHost& settings, QWidget* mainWindow);
};

// "退出程序": "退出" ends the program, "取消" closes.
class CSettingExit : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingExit(DesktopHost& desktop, QWidget* mainWindow);
};

}  // namespace tvk

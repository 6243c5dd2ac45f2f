#pragma once
// CSettingGrade: the firmware upgrade dialog "固件升级". The user picks a file of hexadecimal
// lines and starts; the box's answers and the send thread's progress come back through the
// shell (SetStatus, SetProgress) while the dialog is open.
#include "ui/setting_base.h"

class QLabel;
class QLineEdit;

namespace tvk {

class DesktopHost;
class FirmwareHost;

class CSettingGrade : public CSettingBaseUI {
    Q_OBJECT
  public:
    // `desktop`: the firmware download page and the file chooser's folder.
    CSettingGrade(FirmwareHost& firmware, DesktopHost& desktop, QWidget* mainWindow);

    void SetStatus(const QString& text);
    void SetProgress(int percent);  // "固件升级中:37%"
    void SetFirmwareVersion(const QString& version);
    QString Status() const;

  private:
    void ChooseFile();
    void Start();

    FirmwareHost& firmware_;
    DesktopHost& desktop_;
    QLabel* status_;
    QLabel* version_;
    QLineEdit* path_;
};

}  // namespace tvk

#pragma once
// The cloud dialogs of the main menu, on CSettingBaseUI: "版本更新" (version check) and
// "意见反馈" (feedback). What they send and how replies are read is the hub's (CloudAccount);
// the dialogs show the outcome they are handed.
#include <string>

#include "ui/setting_base.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tvk {

class CloudAccountHost;

// "当前版本: 1.3.3", the hint, and one button: "检查更新" asks the service; once a newer version
// is shown it reads "立即更新" and opens the download page in the browser.
class CSettingUpdate : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingUpdate(CloudAccountHost& cloud, QWidget* mainWindow);
    ~CSettingUpdate() override;

    void ShowNewVersion(const QString& version, const std::string& downloadUrl);
    void ShowNoNewVersion();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void OnButton();

    CloudAccountHost& cloud_;
    QLabel* hint_;
    QPushButton* button_;
    std::string downloadUrl_;
};

// A text for the feedback, "联系方式：" with an edit for a QQ or mobile number (15 characters at
// most), and "提交".
class CSettingFeedback : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingFeedback(CloudAccountHost& cloud, QWidget* mainWindow);

    // The service's answer: sent closes the dialog (the notice says so), anything else stays shown.
    void ShowResult(bool sent, const QString& text);

  private:
    CloudAccountHost& cloud_;
    QPlainTextEdit* content_;
    QLineEdit* contact_;
    QLabel* result_;
    QPushButton* submit_;
};

}  // namespace tvk

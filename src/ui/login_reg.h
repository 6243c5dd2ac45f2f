#pragma once
// CLoginRegUI: the account window (skin dlg_login.ui) with its four panels: log in, register,
// and password recovery. It reads its forms and hands them to the hub's cloud flows, which check
// them and answer through AccountWindowView (tips, panel, edits) - the rules stay in the hub.
//
// A remembered password is never available in the clear (only the MD5 the service takes is
// stored), so the password edit then shows a masked placeholder, and logging in asks the hub to
// use the stored password until the user types one or changes the account.
#include <QWidget>
#include <memory>

#include "app/cloud_screen.h"

class QLabel;

namespace Ui {
class LoginRegSkin;
}

namespace tvk {

class CloudAccountHost;

class CLoginRegUI : public QWidget, public AccountWindowView {
    Q_OBJECT
  public:
    CLoginRegUI(CloudAccountHost& cloud, QWidget* mainWindow, AccountPanel panel);
    ~CLoginRegUI() override;

    // Shows `panel` with its title ("登录", "注册", "找回密码").
    void Open(AccountPanel panel);
    // True from the moment the window starts to close.
    bool IsClosing() const { return closing_; }

    // ---- AccountWindowView ----
    AccountPanel VisiblePanel() const override;
    void ShowPanel(AccountPanel panel) override;
    void SetText(const std::string& control, const std::u16string& text) override;
    void SetSuccess(const std::string& label, const std::u16string& text) override;
    void SetRemember(bool checked, bool remembered) override;
    void Close() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowTip(QLabel* label, const QString& text, bool success);
    void Connect();
    void OfferRemembered(bool remembered);
    QString Text(const char* edit) const;

    CloudAccountHost& cloud_;
    std::unique_ptr<Ui::LoginRegSkin> ui_;
    bool remembered_ = false;
    bool closing_ = false;
};

}  // namespace tvk

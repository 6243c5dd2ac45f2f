#pragma once
// What the account window "CLoginRegUI", the main window's account buttons and the version check
// and feedback dialogs ask of the cloud account. The rules (the forms' checks, what is sent, how
// replies are read) live behind it, in CloudAccount; the answers come back through CloudScreen.
// UI thread only.
#include <string>

#include "app/account_forms.h"
#include "app/cloud_screen.h"
#include "app/notice_host.h"

namespace tvk {

class CloudAccountHost : public NoticeHost {
  public:
    // ---- the account window ----
    // "BtnLogin", "BtnReg": the account window with that panel.
    virtual void OpenAccountWindow(AccountPanel panel) = 0;
    virtual void Login(const LoginForm& form) = 0;                      // "button_login_login"
    virtual void RequestRegisterCode(const std::u16string& phone) = 0;  // "button_reg_getcaptcha"
    virtual void Register(const RegisterForm& form) = 0;                // "button_reg_register"
    virtual void RequestResetCode(const std::u16string& phone) = 0;     // "button_find_captcha"
    virtual void ResetPassword(const ResetForm& form) = 0;              // "button_find_resetpwd"

    // ---- the main window ----
    virtual void Logout() = 0;   // "BtnLogout"
    virtual void Backup() = 0;   // "ButtonUpload"
    virtual void Restore() = 0;  // "ButtonDownload"

    // ---- the version check and feedback dialogs ----
    // "检查更新": asked for by the user, so "no newer version" is shown too.
    virtual void CheckVersion() = 0;
    // The update dialog closed: later checks are automatic again.
    virtual void OnUpdateDialogClosed() = 0;
    // The feedback dialog's "提交".
    virtual void SendFeedback(const std::u16string& content, const std::u16string& tel) = 0;
};

}  // namespace tvk

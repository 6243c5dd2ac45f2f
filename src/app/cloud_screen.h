#pragma once
// What the cloud account flows ask of the screen: the main window's login panels and busy
// indicator, the account window "CLoginRegUI", and the update and feedback dialogs. The desktop
// program draws them with Qt; headless mode keeps them as state and writes them to the log.
// Every call comes on the UI thread.
#include <string>

namespace tvk {

// The four panels of the account window; exactly one is visible.
enum class AccountPanel { kLogin, kRegister, kFindPassword1, kFindPassword2 };

// "PanelLogin", "LayoutReg", "PanelFindPSD1", "PanelFindPSD2".
const char* AccountPanelName(AccountPanel panel);
// The window's title for the panel it is opened with: "登录", "注册", "找回密码".
std::u16string AccountWindowTitle(AccountPanel panel);

// The account window as the flows see it. Controls are named as the skin names them: tips
// "lable_login_tip", "lable_reg_tip", "lable_find_tip"; edits "edit_login_acount",
// "edit_login_pwd", "edit_find_acount", ...
class AccountWindowView {
  public:
    virtual ~AccountWindowView() = default;
    virtual AccountPanel VisiblePanel() const = 0;
    virtual void ShowPanel(AccountPanel panel) = 0;
    virtual void SetText(const std::string& control, const std::u16string& text) = 0;
    // A tip that says something went well (a code sent, an account registered), shown apart from
    // the refusals.
    virtual void SetSuccess(const std::string& label, const std::u16string& text) { SetText(label, text); }
    // The log-in panel's remember-password box; with `remembered` the password edit stands for
    // the stored password (a masked placeholder) until the user types one.
    virtual void SetRemember(bool checked, bool remembered) = 0;
    // The window goes away; the flows see no window afterwards.
    virtual void Close() = 0;
};

class CloudScreen {
  public:
    virtual ~CloudScreen() = default;

    // Somebody is logged in to the cloud account: the main window shows "PanelLogin".
    virtual bool IsLoggedIn() const = 0;
    // "LblNickname" on "PanelLogin".
    virtual void SetNickname(const std::u16string& nickname) = 0;
    // The busy indicator over the pages ("PanelLoading" with its label "LabelTip").
    virtual void ShowBusy(const std::u16string& label) = 0;
    virtual void HideBusy() = 0;

    // Opens the account window with `panel` visible and the panel's title (an open window
    // switches to it); returns the window.
    virtual AccountWindowView* OpenAccountWindow(AccountPanel panel) = 0;
    // The open account window, or null.
    virtual AccountWindowView* AccountWindow() = 0;

    // A newer version is published: the update dialog (opened when it is not open) shows
    // "发现新版本,建议更新后使用，版本号：" + version and its button becomes "立即更新", which
    // opens `downloadUrl`.
    virtual void ShowNewVersion(const std::u16string& version, const std::string& downloadUrl) = 0;
    // A check asked for in the update dialog found nothing newer.
    virtual void ShowNoNewVersion() = 0;
    // The feedback dialog's outcome: sent (the dialog closes) or the reason it was not.
    virtual void ShowFeedbackResult(bool sent, const std::u16string& text) = 0;
};

}  // namespace tvk

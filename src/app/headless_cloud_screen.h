#pragma once
// The cloud account's windows without a screen: the account window, the busy indicator, the
// nickname and the update and feedback dialogs are state that tests read, and every text they
// would show goes to the log and, when set, to an echo (the command line prints them).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_screen.h"

namespace tvk {

using TextEcho = std::function<void(const std::u16string&)>;

// What the log shows of a notice or tip of the headless program (its users read them there): what
// a notice box holds, escaped onto one line (common/log.h LogExcerpt), never a service's whole
// message.
inline constexpr size_t kLoggedNoticeBytes = 400;

class HeadlessAccountWindow : public AccountWindowView {
  public:
    HeadlessAccountWindow(AccountPanel panel, const TextEcho& echo);

    AccountPanel VisiblePanel() const override { return panel_; }
    void ShowPanel(AccountPanel panel) override { panel_ = panel; }
    void SetText(const std::string& control, const std::u16string& text) override;
    void SetRemember(bool checked, bool remembered) override;
    void Close() override;

    void SetTitle(std::u16string title) { title_ = std::move(title); }
    const std::u16string& Title() const { return title_; }
    std::u16string Text(const std::string& control) const;
    bool RememberChecked() const { return rememberChecked_; }
    bool PasswordRemembered() const { return remembered_; }
    bool Closed() const { return closed_; }

  private:
    AccountPanel panel_;
    const TextEcho& echo_;
    std::u16string title_;
    std::map<std::string, std::u16string> texts_;
    bool rememberChecked_ = false, remembered_ = false, closed_ = false;
};

class HeadlessCloudScreen : public CloudScreen {
  public:
    // `loggedIn` tells whether the shell shows "PanelLogin".
    explicit HeadlessCloudScreen(std::function<bool()> loggedIn) : loggedIn_(std::move(loggedIn)) {}

    bool IsLoggedIn() const override { return loggedIn_(); }
    void SetNickname(const std::u16string& nickname) override;
    void ShowBusy(const std::u16string& label) override;
    void HideBusy() override { busy_ = false; }
    AccountWindowView* OpenAccountWindow(AccountPanel panel) override;
    AccountWindowView* AccountWindow() override;
    void ShowNewVersion(const std::u16string& version, const std::string& downloadUrl) override;
    void ShowNoNewVersion() override;
    void ShowFeedbackResult(bool sent, const std::u16string& text) override;

    void SetEcho(TextEcho echo) { echo_ = std::move(echo); }

    // State for tests.
    HeadlessAccountWindow* Window() { return window_ && !window_->Closed() ? window_.get() : nullptr; }
    const std::u16string& Nickname() const { return nickname_; }
    bool Busy() const { return busy_; }
    const std::u16string& BusyLabel() const { return busyLabel_; }
    int BusyShown() const { return busyShown_; }
    // The update dialog's text and download address ("" until a check showed something).
    const std::u16string& UpdateText() const { return updateText_; }
    const std::string& DownloadUrl() const { return downloadUrl_; }
    const std::vector<std::u16string>& FeedbackResults() const { return feedback_; }

  private:
    void Show(const std::u16string& text);

    std::function<bool()> loggedIn_;
    TextEcho echo_;
    std::unique_ptr<HeadlessAccountWindow> window_;
    std::u16string nickname_, busyLabel_, updateText_;
    std::string downloadUrl_;
    bool busy_ = false;
    int busyShown_ = 0;
    std::vector<std::u16string> feedback_;
};

}  // namespace tvk

#pragma once
// The UiShell of headless mode: notices go to the log, windows exist only as state that tests
// (and the log) can read.
#include <map>
#include <string>
#include <vector>

#include "app/contact_info.h"
#include "app/headless_cloud_screen.h"
#include "app/ui_shell.h"

namespace tvk {

// A call window without a screen: it remembers what it would show.
class HeadlessCallView : public CallWindowView {
  public:
    explicit HeadlessCallView(std::u16string title) : title_(std::move(title)) {}
    void SetText(const std::string& control, const std::u16string& text) override { texts_[control] = text; }
    void SetEnabled(const std::string& control, bool enabled) override { enabled_[control] = enabled; }
    void SetVisible(const std::string& control, bool visible) override { visible_[control] = visible; }
    void SetHead(const std::u16string& head) override { head_ = head; }
    void Show(bool visible) override;
    void SetRemarks(bool expanded, const std::vector<Remark>& remarks) override;
    void Close() override;

    std::u16string Text(const std::string& control) const;
    bool Enabled(const std::string& control) const;  // true unless disabled
    bool Visible(const std::string& control) const;  // true unless hidden
    bool Shown() const { return shown_; }
    bool Closed() const { return closed_; }
    bool RemarksExpanded() const { return remarksExpanded_; }
    size_t RemarkCount() const { return remarks_.size(); }
    const std::vector<Remark>& Remarks() const { return remarks_; }

  private:
    std::u16string title_;
    std::map<std::string, std::u16string> texts_;
    std::map<std::string, bool> enabled_, visible_;
    std::u16string head_;
    bool shown_ = false, everShown_ = false, closed_ = false, remarksExpanded_ = false;
    std::vector<Remark> remarks_;
};

// The contact window without a screen: the panel it shows and its texts.
class HeadlessContactView : public ContactWindowView {
  public:
    void SetTitle(const std::u16string& title) override { title_ = title; }
    void ShowDetails(const ContactDetails& details) override;
    void ShowEditor(const ContactFields& fields) override;
    void Show() override;
    void Close() override;

    const std::u16string& Title() const { return title_; }
    bool Editing() const { return editing_; }  // "PanelAdd" shown, else "PanelDetails"
    const ContactDetails& Details() const { return details_; }
    const ContactFields& Fields() const { return fields_; }
    bool Shown() const { return shown_; }
    bool Closed() const { return closed_; }

  private:
    std::u16string title_;
    ContactDetails details_;
    ContactFields fields_;
    bool editing_ = false, shown_ = false, closed_ = false;
};

class HeadlessShell : public UiShell {
  public:
    // How many of the newest notices, playback ends, reminders and progress steps the shell
    // keeps: the log has them all, and a client that retries a refused request for ever must not
    // grow the program's memory.
    static constexpr size_t kHistory = 100;

    void ShowNotice(const std::u16string& text) override;
    void ShowMainWindow() override;
    void Teardown() override {}
    void SetDeviceIndicator(bool connected) override;
    void ReloadPage(Page page) override;
    std::unique_ptr<CallWindowView> CreateCallWindow(ICallBase& logic) override;
    void OpenNewNote(const std::u16string& number, const std::u16string& name, int logId) override;
    void OpenNoteReminder(const CTvkDataNote& note) override;
    void OnPlaybackFinished(int logId) override;
    void ShowLockScreen(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current) override;
    void HideLockScreen() override { lockShown_ = false; }
    void SetLoggedIn(bool loggedIn) override { loggedIn_ = loggedIn; }
    void OpenPasswordRecovery(const std::u16string& acount) override;
    bool IsUpgradeDialogOpen() const override { return false; }
    void SetUpgradeStatus(const std::u16string& text) override;
    void SetUpgradeProgress(int percent) override;
    void SetFirmwareVersion(const std::u16string& version) override;
    std::unique_ptr<ContactWindowView> CreateContactWindow(CContactInfo& logic) override;
    // Nobody is there to agree: the answer is no unless a test sets it.
    void AskConfirmation(const std::u16string& title, const std::u16string& question,
                         std::function<void()> onOk) override;
    CloudScreen& Cloud() override { return cloud_; }

    // State for tests.
    const std::vector<std::u16string>& notices() const { return notices_; }
    int showRequests() const { return showRequests_; }
    bool deviceConnected() const { return deviceConnected_; }
    int reloads(Page page) const;
    const std::vector<int>& playbackEnds() const { return playbackEnds_; }
    const std::vector<int>& reminders() const { return reminders_; }
    // The notes whose reminder was shown, as shown (notetime is the time text).
    const std::vector<CTvkDataNote>& reminderNotes() const { return reminderNotes_; }
    // New-note windows asked for by call windows: number and call-log id.
    const std::vector<std::pair<std::u16string, int>>& newNotes() const { return newNotes_; }
    const std::vector<int>& upgradeProgress() const { return upgradeProgress_; }
    bool lockShown() const { return lockShown_; }
    bool loggedIn() const { return loggedIn_; }
    const std::u16string& recoveryAccount() const { return recoveryAccount_; }
    const std::vector<std::u16string>& questions() const { return questions_; }
    void setConfirmationAnswer(bool yes) { confirmationAnswer_ = yes; }
    HeadlessCloudScreen& cloud() { return cloud_; }

  private:
    std::vector<std::u16string> notices_;
    int showRequests_ = 0;
    bool deviceConnected_ = false;
    std::map<Page, int> reloads_;
    std::vector<int> playbackEnds_, reminders_, upgradeProgress_;
    std::vector<CTvkDataNote> reminderNotes_;
    std::vector<std::pair<std::u16string, int>> newNotes_;
    bool lockShown_ = false, loggedIn_ = false;
    std::u16string recoveryAccount_;
    std::vector<std::u16string> questions_;  // "title: question" of each confirmation asked
    bool confirmationAnswer_ = false;
    HeadlessCloudScreen cloud_{[this] { return loggedIn_; }};
};

}  // namespace tvk

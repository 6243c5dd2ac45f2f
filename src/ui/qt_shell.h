#pragma once
// QtShell: the UiShell of the desktop program. It builds the windows once the hub exists
// (Attach) and draws what the hub asks for: notices, the device indicator, page reloads, call
// windows, the lock screen, the upgrade dialog. It also owns what the main window's controls
// reach beyond it: the main menu, the settings dialogs, the tray icon and the quick call. While the
// program is locked, what it raises other than call windows waits for the unlock (HeldWhileLocked).
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/ui_shell.h"
#include "ui/desktop_actions.h"
#include "ui/held_while_locked.h"
#include "ui/qt_cloud_screen.h"

namespace tvk {

class CMainWndUI;
class CallWindow;
class DialogSlots;
class MessageWindows;
class QuickCall;
class TrayIcon;
class TvkDialer;

class QtShell : public UiShell, public DesktopActions {
  public:
    QtShell();
    ~QtShell() override;
    QtShell(const QtShell&) = delete;
    QtShell& operator=(const QtShell&) = delete;

    // Builds the main window, the tray icon and the clipboard watch for the hub: each window is
    // given the interfaces it asks (hub_hosts.h), never the hub.
    void Attach(CMainWndUI& hub);
    TvkDialer* MainWindow() const { return window_.get(); }
    TrayIcon* Tray() const { return tray_.get(); }
    DialogSlots* Dialogs() const { return dialogs_.get(); }
    QuickCall* Quick() const { return quick_.get(); }
    MessageWindows* Messages() const { return messageWindows_.get(); }
    // The lock screen covers the window and is not answering the user's unlock (whose wrong
    // password shows at once).
    bool Locked() const;
    // A tel: or callto: link given on the command line or handed over by a later start.
    void OpenLink(const QString& uri);

    // ---- UiShell ----
    void ShowNotice(const std::u16string& text) override;
    void ShowMainWindow() override;
    void Teardown() override;
    void SetDeviceIndicator(bool connected) override;
    void ReloadPage(Page page) override;
    std::unique_ptr<CallWindowView> CreateCallWindow(ICallBase& logic) override;
    void OpenNewNote(const std::u16string& number, const std::u16string& name, int logId) override;
    void OpenNoteReminder(const CTvkDataNote& note) override;
    void OnPlaybackFinished(int logId) override;
    void ShowLockScreen(const std::vector<CTvkAccount>& accounts, const CTvkAccount& current) override;
    void HideLockScreen() override;
    void SetLoggedIn(bool loggedIn) override;
    void OpenPasswordRecovery(const std::u16string& acount) override;
    bool IsUpgradeDialogOpen() const override;
    void SetUpgradeStatus(const std::u16string& text) override;
    void SetUpgradeProgress(int percent) override;
    void SetFirmwareVersion(const std::u16string& version) override;
    std::unique_ptr<ContactWindowView> CreateContactWindow(CContactInfo& logic) override;
    void AskConfirmation(const std::u16string& title, const std::u16string& question,
                         std::function<void()> onOk) override;
    CloudScreen& Cloud() override { return cloud_; }
    QtCloudScreen& CloudWindows() { return cloud_; }

    // ---- DesktopActions ----
    void OpenMainMenu(const QPoint& globalPos) override;
    CSettingBaseUI* OpenDialog(DialogKind kind) override;
    void ToggleCapture() override;
    void HideToTray() override;
    bool CanPlayDemoCall() const override { return static_cast<bool>(demoCall_); }
    void PlayDemoCall() override;
    // The demo's "another call" (empty outside the demo): the main menu offers it, F9 asks for it.
    void SetDemoCall(std::function<void()> anotherCall);

  private:
    CMainWndUI* hub_ = nullptr;
    std::unique_ptr<TvkDialer> window_;
    std::function<void()> demoCall_;
    std::unique_ptr<DialogSlots> dialogs_;
    std::unique_ptr<TrayIcon> tray_;
    std::unique_ptr<QuickCall> quick_;
    std::unique_ptr<MessageWindows> messageWindows_;  // SMS, template and note windows
    HeldWhileLocked held_;
    QtCloudScreen cloud_;
    std::vector<QPointer<CallWindow>> callWindows_;
    // Notices that came before the windows existed (a database that cannot be opened).
    std::vector<std::u16string> early_;
};

}  // namespace tvk

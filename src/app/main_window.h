#pragma once
// CMainWndUI: the hub of the running program. Every worker thread hands its results to the UI
// thread through the MessageLoop, and the handlers here turn them into actions. It owns the
// settings record, the stored accounts, the reminder list and the links to other software,
// and it talks to the screen only through UiShell.
#include <set>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/ui_shell.h"
#include "common/file_config.h"
#include "common/message_loop.h"
#include "data/db_utils.h"

namespace tvk {

inline constexpr const char* kVersion = "1.3.3";

// Timer ids on the main window.
inline constexpr int kTimerContactTransfer = 2026;  // cloud contact backup/download time-out
inline constexpr int kTimerCallDuration = 2027;     // call timer of the outgoing-call window
inline constexpr int kTimerNoteBase = 2048;         // + note id: note reminders

class CMainWndUI : public DBUtils, public CFileConfig {
public:
    // Construction prepares the folders and INI keys, copies the template database when the
    // user has none, opens both databases, runs the upgrades and reads the settings and accounts.
    CMainWndUI(MessageLoop& loop, UiShell& shell, AppFolders folders);
    ~CMainWndUI() override;
    CMainWndUI(const CMainWndUI&) = delete;
    CMainWndUI& operator=(const CMainWndUI&) = delete;

    // Window initialisation: what follows once the window exists (discovery, servers, ...).
    void InitWindow();

    // The custom quit request (exit dialog, tray menu): ends the message loop.
    void Quit();
    // A later start of the program asked to see the window.
    void OnShowRequest();

    // Settings record (the in-memory copy that the program consults) and its save.
    const CTvkDataSet& Settings() const { return settings_; }
    bool SaveSettingsRecord();
    void SetIpSwitch(int value);
    void SetRemindSwitch(int value);
    void SetRecControl(int value);
    // Inverts `shortcut` and saves; a failed save inverts it back. True when saved.
    bool ToggleShortcut();

    const std::vector<CTvkAccount>& Accounts() const { return accounts_; }
    const CTvkAccount& CurrentAccountRecord() const { return currentAccount_; }
    const std::set<int>& ReminderList() const { return reminders_; }
    const AppFolders& Folders() const { return folders_; }
    MessageLoop& Loop() { return loop_; }
    UiShell& Shell() { return shell_; }

    // A notice for the user (the message box "Tovrilka提醒").
    void Notice(const std::u16string& text);

protected:
    void OnArmNoteReminder(int noteId, int64_t delayMs) override;
    void OnDbNotice(const std::u16string& text) override { Notice(text); }

    // Timer expiry on the UI thread.
    virtual void OnTimer(int id);

private:
    void ConfigureFolders();
    void PrepareDatabases();

    MessageLoop& loop_;
    UiShell& shell_;
    AppFolders folders_;
    CTvkDataSet settings_;
    std::vector<CTvkAccount> accounts_;
    CTvkAccount currentAccount_;
    std::set<int> reminders_;  // note ids with an armed reminder timer
};

}  // namespace tvk

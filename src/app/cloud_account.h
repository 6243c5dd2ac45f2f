#pragma once
// The cloud account flows of the main window: log-in, registration and password reset from the
// account window, log-out, the contact backup and restore behind "ButtonUpload" and
// "ButtonDownload" with their busy indicator and time-out timer 2026, the version check, and the
// feedback form. Requests go out through CloudClient; its replies come back here on the UI
// thread, where the reply of each kind is handled.
//
// The rules live here, the windows only read their forms and show what they are told (through
// CloudScreen), so the headless program, the command line and the tests reach every rule.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/account_forms.h"
#include "app/cloud_screen.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_requests.h"

namespace tvk {

class CMainWndUI;
struct CloudSettings;

// The flows, as the command line and the tests see them end.
enum class CloudFlow { kCode, kRegister, kLogin, kReset, kBackup, kRestore, kVersionCheck, kFeedback };

class CloudAccount {
  public:
    explicit CloudAccount(CMainWndUI& hub);
    // Stops the requests in flight; a restore that is being stored is committed as far as it got.
    ~CloudAccount();
    CloudAccount(const CloudAccount&) = delete;
    CloudAccount& operator=(const CloudAccount&) = delete;

    // ---- the account window ----
    // "BtnLogin", "BtnReg", and the lock screen's forgotten password (kFindPassword1). The
    // log-in panel offers the current account when its password is remembered.
    AccountWindowView* OpenAccountWindow(AccountPanel panel);
    void Login(const LoginForm& form);                      // "button_login_login"
    void RequestRegisterCode(const std::u16string& phone);  // "button_reg_getcaptcha"
    void Register(const RegisterForm& form);                // "button_reg_register"
    void RequestResetCode(const std::u16string& phone);     // "button_find_captcha"
    void ResetPassword(const ResetForm& form);              // "button_find_resetpwd"
    void Logout();                                          // "BtnLogout"

    // ---- the main window ----
    void Backup();   // "ButtonUpload"
    void Restore();  // "ButtonDownload"
    // At start-up (after the local servers) and from the update dialog's "检查更新" (`manual`).
    void CheckVersion(bool manual);
    // The update dialog closed: later checks are automatic again.
    void OnUpdateDialogClosed() { manualCheck_ = false; }
    // The feedback dialog's "提交".
    void SendFeedback(const std::u16string& content, const std::u16string& tel);
    // Timer 2026 fired: no reply came within the transfer's time.
    void OnTransferTimeout();

    // The service's id of the account, from the last log-in or registration reply.
    const std::u16string& UserId() const { return userId_; }
    // True while a downloaded contact book is being stored.
    bool Storing() const { return store_.has_value(); }

    // Told when a flow ends, successful or not (the command line waits for it).
    using FlowObserver = std::function<void(CloudFlow flow, bool ok)>;
    void SetFlowObserver(FlowObserver observer) { observer_ = std::move(observer); }
    // The cookie file of the requests (default: the one in the documents folder).
    void SetCookieFile(std::string path) { cookieFile_ = std::move(path); }

  private:
    struct PendingLogin {
        std::u16string acount;
        std::string hash;                     // what was sent as "pwd"
        std::optional<std::u16string> typed;  // the password as typed (none for a remembered one)
        bool remember = false;
    };
    struct PendingReset {
        std::u16string phone, password;
    };
    // A downloaded book being stored, a slice per turn of the UI loop, in one transaction.
    struct StoreJob {
        std::vector<CloudContact> contacts;
        size_t next = 0;
        int bookBefore = 0;  // the account's contacts before: what was added is the difference
        size_t stored = 0, empty = 0;
    };
    // The book being read for a backup, a slice per turn of the UI loop.
    struct BackupJob {
        CloudService service;
        std::u16string account;
        std::string userId;
        std::vector<CloudContact> book;
        int lastId = 0;
    };

    CloudScreen& Screen();
    AccountWindowView* Window();
    void Notice(const std::u16string& text);
    void Done(CloudFlow flow, bool ok);
    // The account service's settings, or nothing (and the user told) when no address is set.
    std::optional<CloudSettings> Service(CloudFlow flow, bool quiet = false);
    TransferOptions Transport() const;
    void Send(CloudRequest request);
    void SetTip(const char* label, const std::u16string& text);

    void OnReply(CloudReply reply);
    void OnTransportFailure(const CloudReply& reply);
    void OnCodeReply(const CloudEnvelope& e);
    void OnRegisterReply(const CloudEnvelope& e);
    void OnLoginReply(const CloudEnvelope& e);
    void OnResetReply(const CloudEnvelope& e);
    void OnVersionReply(const CloudEnvelope& e);
    void OnBackupReply(const CloudEnvelope& e);
    void OnRestoreReply(const CloudEnvelope& e, std::vector<CloudContact> contacts);
    void OnFeedbackReply(const CloudEnvelope& e);
    void CompleteLogin(const PendingLogin& login, const std::u16string& nickname);
    void EndTransfer();

    // "Store downloaded contacts": every contact in one transaction (numbers the account already
    // has are skipped by the contact insert), then "同步联系人成功" and the contacts page
    // reloaded; a contact the database refuses, or a failed commit, undoes it all.
    void StoreDownloadedContacts(std::vector<CloudContact> contacts);
    void StoreSlice();
    // The store ends: "同步联系人成功" (and the page reloaded) or "同步联系人失败".
    void EndStore(bool stored);
    void ReadBackupSlice();
    // Runs `step` on a later turn of the UI loop, unless this object has gone by then.
    void Later(void (CloudAccount::*step)());

    CMainWndUI& hub_;
    std::u16string userId_;
    std::optional<PendingLogin> pendingLogin_;
    std::optional<PendingReset> pendingReset_;
    bool manualCheck_ = false;
    CloudFlow transferFlow_ = CloudFlow::kBackup;  // the flow timer 2026 belongs to
    std::optional<StoreJob> store_;
    std::optional<BackupJob> backup_;
    std::deque<std::vector<CloudContact>> waitingStores_;
    std::string cookieFile_;
    FlowObserver observer_;
    // Work posted to later turns of the loop checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CloudClient client_;  // last: its destructor stops the workers before the rest goes
};

}  // namespace tvk

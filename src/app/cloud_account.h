#pragma once
// The cloud account of the main window, as the hub, its windows and the command line see it:
// log-in, registration and password reset from the account window, log-out (AccountFlows); the
// contact backup and restore behind "ButtonUpload" and "ButtonDownload" with their busy indicator
// and time-out timer 2026 (ContactSync); the version check and the feedback form
// (UpdatesAndFeedback). Each group sends its requests through a client of its own, so a slow
// request of one never holds another's; replies come back on the UI thread.
//
// The rules live here, the windows only read their forms and show what they are told (through
// CloudScreen), so the headless program, the command line and the tests reach every rule. The
// flows reach the hub's account session, the contacts table and the shell they are given, never
// the hub itself.
#include <string>

#include "app/account_flows.h"
#include "app/account_forms.h"
#include "app/cloud_flow_context.h"
#include "app/cloud_screen.h"
#include "app/contact_sync.h"
#include "app/updates_and_feedback.h"
#include "cloud/cloud_flow.h"

namespace tvk {

class AccountSession;
class CFileConfig;
class ContactsTable;
class MessageLoop;
class UiShell;
class UserDatabase;
struct CTvkDataSet;

class CloudAccount {
  public:
    // What the cloud account works with, all of it owned by the hub.
    struct Parts {
        MessageLoop& loop;
        UiShell& shell;
        const CFileConfig& ini;       // the service's address and salt
        const CTvkDataSet& settings;  // the proxy
        std::string cookieFile;       // of the requests
        AccountSession& session;      // a log-in makes its account current, a log-out ends it
        UserDatabase& userDb;         // the records of nobody are given to an account that logs in
        ContactsTable& contacts;      // the book backed up and restored
    };
    explicit CloudAccount(Parts parts);
    // Stops the requests in flight; a restore that is being stored stores nothing.
    ~CloudAccount() = default;
    CloudAccount(const CloudAccount&) = delete;
    CloudAccount& operator=(const CloudAccount&) = delete;

    // ---- the account window ----
    // "BtnLogin", "BtnReg", and the lock screen's forgotten password (kFindPassword1). The
    // log-in panel offers the current account when its password is remembered.
    AccountWindowView* OpenAccountWindow(AccountPanel panel) { return account_.OpenAccountWindow(panel); }
    void Login(const LoginForm& form) { account_.Login(form); }  // "button_login_login"
    void RequestRegisterCode(const std::u16string& phone) {      // "button_reg_getcaptcha"
        account_.RequestRegisterCode(phone);
    }
    void Register(const RegisterForm& form) { account_.Register(form); }  // "button_reg_register"
    void RequestResetCode(const std::u16string& phone) {                  // "button_find_captcha"
        account_.RequestResetCode(phone);
    }
    void ResetPassword(const ResetForm& form) { account_.ResetPassword(form); }  // "button_find_resetpwd"
    void Logout() { account_.Logout(); }                                         // "BtnLogout"

    // ---- the main window ----
    void Backup() { sync_.Backup(); }    // "ButtonUpload"
    void Restore() { sync_.Restore(); }  // "ButtonDownload"
    // At start-up (after the local servers) and from the update dialog's "检查更新" (`manual`).
    void CheckVersion(bool manual) { updates_.CheckVersion(manual); }
    // The update dialog closed: later checks are automatic again.
    void OnUpdateDialogClosed() { updates_.OnUpdateDialogClosed(); }
    // The feedback dialog's "提交".
    void SendFeedback(const std::u16string& content, const std::u16string& tel) {
        updates_.SendFeedback(content, tel);
    }
    // Timer 2026 fired: no reply came within the transfer's time.
    void OnTransferTimeout() { sync_.OnTransferTimeout(); }

    // The service's id of the account, from the last log-in or registration reply.
    const std::u16string& UserId() const { return account_.UserId(); }
    // True while a downloaded contact book is being stored.
    bool Storing() const { return sync_.Storing(); }

    // Told when a flow ends, successful or not (the command line waits for it).
    using FlowObserver = CloudFlowContext::FlowObserver;
    void SetFlowObserver(FlowObserver observer) { context_.SetFlowObserver(std::move(observer)); }
    // The cookie file of the requests (default: the one in the documents folder).
    void SetCookieFile(std::string path) { context_.SetCookieFile(std::move(path)); }

  private:
    CloudFlowContext context_;
    AccountFlows account_;
    ContactSync sync_;
    UpdatesAndFeedback updates_;
};

}  // namespace tvk

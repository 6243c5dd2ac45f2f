#pragma once
// The account flows of the cloud account: log-in, registration and password reset from the
// account window "CLoginRegUI" (with the verification codes they ask for), and log-out. Their
// requests share one client: each waits for the one before it, never for a contact transfer or
// the version check.
#include <optional>
#include <string>

#include "app/account_forms.h"
#include "app/cloud_flow_context.h"
#include "app/unowned_records.h"
#include "cloud/cloud_client.h"
#include "data/records.h"

namespace tvk {

class AccountSession;
class UserDatabase;

class AccountFlows {
  public:
    // A log-in makes its account current and scopes the records to it (and offers it the
    // records of nobody, in `db`); a log-out ends the scope.
    AccountFlows(CloudFlowContext& cloud, AccountSession& session, UserDatabase& db);

    // The log-in panel offers the current account when its password is remembered.
    AccountWindowView* OpenAccountWindow(AccountPanel panel);
    void Login(const LoginForm& form);
    void RequestRegisterCode(const std::u16string& phone);
    void Register(const RegisterForm& form);
    void RequestResetCode(const std::u16string& phone);
    void ResetPassword(const ResetForm& form);
    // "BtnLogout": the session ends and the account's stored password hash goes with it.
    void Logout();
    // The service says the account is not logged in there (it restarted, the session ran out):
    // the window follows it, and the user hears so. The remembered password stays.
    void SessionLost();

    // The service's id of the account, from the last log-in or registration reply.
    const std::u16string& UserId() const { return userId_; }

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

    // Shows the form's `tip` in the window's tip `label` ("" clears it); a tip ends `flow` there.
    bool FormPasses(const char* label, const std::u16string& tip, CloudFlow flow);
    void Send(CloudRequest request, void (AccountFlows::*onAnswer)(const CloudEnvelope&));
    void OnCodeReply(const CloudEnvelope& e);
    void OnRegisterReply(const CloudEnvelope& e);
    // `number` is the log-in's: only the newest log-in's reply completes it.
    void OnLoginReply(const CloudEnvelope& e, int number);
    // The account scope ends; the window shows nobody logged in.
    void EndSession();
    void OnResetReply(const CloudEnvelope& e);
    void CompleteLogin(const PendingLogin& login, const std::u16string& nickname);

    CloudFlowContext& cloud_;
    AccountSession& session_;
    std::u16string userId_;
    std::optional<PendingLogin> pendingLogin_;
    std::optional<PendingReset> pendingReset_;
    int loginNumber_ = 0;  // of the newest log-in asked for
    UnownedRecords unowned_;
    std::u16string registering_;  // the phone of the registration on its way
    CloudClient client_;          // last: no reply reaches the members above once they are gone
};

}  // namespace tvk

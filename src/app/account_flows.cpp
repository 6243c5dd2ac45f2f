/*
 * Runs the cloud account's flows: log-in, registration, password reset, the verification codes
 * they need, and log-out. Each public entry first checks its form with the account_forms checks,
 * and a failing check shows a tip and ends the flow. Otherwise it takes the flow's service from
 * CloudFlowContext and sends the request through the one CloudClient. A reply handler updates the
 * window, records userId_ and reports the outcome with Done. What a reply needs from its request
 * waits in pendingLogin_, pendingReset_ and registering_, and loginNumber_ lets only the newest
 * log-in complete. A completed log-in saves the account through AccountSession, makes it current
 * and scopes the records to it; EndSession clears the scope again.
 */
#include "app/account_flows.h"

#include <utility>

#include "app/account_session.h"
#include "app/hub_constants.h"
#include "app/ui_shell.h"
#include "cloud/request_builders.h"
#include "common/log.h"
#include "common/password_hash.h"
#include "common/text.h"

namespace tvk {
namespace {

// The "id" of a log-in or registration reply as decimal text.
std::u16string IdText(const Json::Value& data) {
    // Only an object's "id" is read. Data of any other kind is replaced by a null value, which
    // ends in the empty text below.
    const Json::Value& id = data.isObject() ? data["id"] : Json::Value();
    // A numeric id 42 gives u"42", a string "42" passes through as is, and a missing or null id
    // gives "".
    if (id.isIntegral())
        return ToU16(id.asInt64());
    if (id.isString())
        return U16(id.asString());
    return {};
}

// A password hash as log-in sends it. An account stored by an older version keeps the password
// itself in `password`; it is hashed here and replaced by its hash at the next log-in.
std::string StoredPasswordHash(const std::u16string& stored) {
    // An earlier log-in stored the hash itself, so that text is sent unchanged, while a plain
    // password such as "secret" is hashed here.
    const std::string s = U8(stored);
    // The text counts as a hash when it is exactly 32 characters of lowercase hex, the form md5Hex
    // produces.
    const bool isHash = s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    return isHash ? s : md5Hex(s);
}

}  // namespace

// Members are built in declaration order, so unowned_ exists before client_, and client_ is
// destroyed first.
AccountFlows::AccountFlows(CloudFlowContext& cloud, AccountSession& session, UserDatabase& db)
    : cloud_(cloud),
      session_(session),
      unowned_(cloud.Shell(), cloud.Ini(), db, session),
      client_(cloud.Loop(), "cloud-account") {}

// Sends a reply to a handler given as a pointer to member. The captured this stays valid because
// client_ is destroyed before the members the handlers use.
void AccountFlows::Send(CloudRequest request, void (AccountFlows::*onAnswer)(const CloudEnvelope&)) {
    cloud_.Send(client_, std::move(request),
                [this, onAnswer](const CloudEnvelope& e) { (this->*onAnswer)(e); });
}

AccountWindowView* AccountFlows::OpenAccountWindow(AccountPanel panel) {
    AccountWindowView* w = cloud_.Screen().OpenAccountWindow(panel);
    // Only the log-in panel is prefilled; the other panels open as the screen leaves them.
    if (w && panel == AccountPanel::kLogin) {
        // The remembered password is offered as a placeholder: only its hash is stored.
        const CTvkAccount& current = session_.Current();
        // The box is ticked when rmdpsd > 0. The second flag says a stored hash exists, so the
        // window can show the password as filled while its edit stays empty.
        const bool remember = current.rmdpsd > 0;
        w->SetRemember(remember, remember && !current.password.empty());
        w->SetText("edit_login_acount", remember ? current.acount : u"");
        // The password edit is always emptied. A log-in sent untouched then arrives with
        // remembered set and no password, and uses the stored hash.
        w->SetText("edit_login_pwd", u"");
    }
    return w;
}

bool AccountFlows::FormPasses(const char* label, const std::u16string& tip, CloudFlow flow) {
    // The tip is set even when it is empty, which clears any earlier tip. Only a non-empty tip
    // ends the flow as failed and stops the caller.
    cloud_.SetTip(label, tip);
    if (tip.empty())
        return true;
    cloud_.Done(flow, false);
    return false;
}

void AccountFlows::Login(const LoginForm& form) {
    if (!FormPasses("lable_login_tip", LoginFormTip(form), CloudFlow::kLogin))
        return;
    PendingLogin login;
    login.acount = form.acount;
    login.remember = form.remember;
    // The stored hash stands in only when the edit was left untouched and is empty; a typed
    // password always wins.
    if (form.remembered && form.password.empty()) {
        // Only an account that asked to be remembered is logged in without its password.
        const CTvkAccount stored = session_.Find(form.acount);
        // The stored row must itself ask to be remembered and still hold a hash. After Logout has
        // emptied the hash, this path refuses.
        if (stored.rmdpsd <= 0 || stored.password.empty()) {
            cloud_.SetTip("lable_login_tip", u"密码不能为空");
            cloud_.Done(CloudFlow::kLogin, false);
            return;
        }
        login.hash = StoredPasswordHash(stored.password);
    } else {
        // The typed text is kept so that CompleteLogin can also store a salted local hash of it.
        // Only its MD5 hex is sent.
        login.typed = form.password;
        login.hash = md5Hex(U8(form.password));
    }
    const auto s = cloud_.Service(CloudFlow::kLogin);
    // Without a service nothing is sent, and the login number and pendingLogin_ stay as they were.
    if (!s)
        return;
    // A newer log-in supersedes this one: its reply, when it comes, completes nothing.
    const int number = ++loginNumber_;
    cloud_.Send(client_,
                LoginRequest({s->url, s->salt}, U8(login.acount), login.hash, TerminalVersion(), kVersion,
                             makeRandom()),
                [this, number](const CloudEnvelope& e) { OnLoginReply(e, number); });
    // A later log-in replaces this pending one, just as it moves loginNumber_ on.
    pendingLogin_ = std::move(login);
}

void AccountFlows::RequestRegisterCode(const std::u16string& phone) {
    // The register panel is shown before the check, so a tip lands on a visible panel.
    if (AccountWindowView* w = cloud_.Window())
        w->ShowPanel(AccountPanel::kRegister);
    const std::u16string tip = RegisterCodeTip(phone);
    if (!tip.empty()) {
        cloud_.SetTip("lable_reg_tip", tip);
        cloud_.Done(CloudFlow::kCode, false);
        return;
    }
    if (const auto s = cloud_.Service(CloudFlow::kCode))
        Send(CaptchaRequest({s->url, s->salt}, "0", U8(phone), makeRandom()), &AccountFlows::OnCodeReply);
}

void AccountFlows::Register(const RegisterForm& form) {
    if (!FormPasses("lable_reg_tip", RegisterFormTip(form), CloudFlow::kRegister))
        return;
    if (const auto s = cloud_.Service(CloudFlow::kRegister)) {
        // OnRegisterReply uses this phone to prefill the log-in panel.
        registering_ = form.phone;
        Send(RegisterRequest({s->url, s->salt}, U8(form.phone), U8(form.code), U8(form.nickname),
                             md5Hex(U8(form.password)), makeRandom()),
             &AccountFlows::OnRegisterReply);
    }
}

void AccountFlows::RequestResetCode(const std::u16string& phone) {
    if (!FormPasses("lable_find_tip", ResetCodeTip(phone), CloudFlow::kCode))
        return;
    if (const auto s = cloud_.Service(CloudFlow::kCode))
        Send(CaptchaRequest({s->url, s->salt}, "1", U8(phone), makeRandom()), &AccountFlows::OnCodeReply);
}

void AccountFlows::ResetPassword(const ResetForm& form) {
    if (!FormPasses("lable_find_tip", ResetFormTip(form), CloudFlow::kReset))
        return;
    if (const auto s = cloud_.Service(CloudFlow::kReset)) {
        Send(ResetPasswordRequest({s->url, s->salt}, U8(form.phone), U8(form.code), md5Hex(U8(form.password)),
                                  makeRandom()),
             &AccountFlows::OnResetReply);
        // The phone and the new password are kept so that OnResetReply can put them into the
        // log-in panel.
        pendingReset_ = PendingReset{form.phone, form.password};
    }
}

void AccountFlows::Logout() {
    // The scope is read before EndSession clears it, and with no scope there is no hash to forget.
    const std::u16string acount = session_.Scope();
    // The hash log-in sends is as good as the password: it is kept only while logged in and
    // remembered.
    if (!acount.empty() && !session_.ForgetPasswordHash(acount))
        spdlog::error("Cannot forget the stored password of {}", U8(acount));
    EndSession();
    spdlog::info("Logged out of the cloud account");
}

void AccountFlows::SessionLost() {
    // When the screen already shows nobody logged in, this does nothing, so repeated replies of
    // this kind give one notice.
    if (!cloud_.Screen().IsLoggedIn())
        return;
    spdlog::warn("The service says the account is not logged in there: logged out");
    EndSession();
    cloud_.Notice(kSessionLost);
}

void AccountFlows::EndSession() {
    // Clearing the scope counts a generation and runs AccountSession's listeners before the shell
    // and the pages learn of it.
    session_.SetScope(u"");
    userId_.clear();
    cloud_.Shell().SetLoggedIn(false);
    cloud_.Screen().SetNickname(u"");
    ReloadAccountPages(cloud_.Shell());
}

// ---- replies ---------------------------------------------------------------------------------------

void AccountFlows::OnCodeReply(const CloudEnvelope& e) {
    // The success tip shows only while the register panel is visible; the reset panel gets none.
    // Done reports success only for code 1.
    if (e.code != 1) {
        cloud_.Notice(U16(e.msg));
    } else if (AccountWindowView* w = cloud_.Window(); w && w->VisiblePanel() == AccountPanel::kRegister) {
        w->SetSuccess("lable_reg_tip", u"发送验证成功，请注意查看");
    }
    cloud_.Done(CloudFlow::kCode, e.code == 1);
}

void AccountFlows::OnRegisterReply(const CloudEnvelope& e) {
    if (e.code == 1) {
        // userId_ is taken from a registration too, although no session starts.
        userId_ = IdText(e.data);
        // Registering does not log in: the log-in panel takes the new account.
        if (AccountWindowView* w = cloud_.Window()) {
            w->ShowPanel(AccountPanel::kLogin);
            w->SetText("edit_login_acount", registering_);
            w->SetText("edit_login_pwd", u"");
            w->SetSuccess("lable_login_tip", u"注册Tovrilka账号成功");
        }
        spdlog::info("Registered cloud account {} (id {})", LogExcerpt(U8(ReplyText(e.data, "phone"))),
                     LogExcerpt(U8(userId_)));
    } else if (cloud_.Window()) {
        cloud_.SetTip("lable_reg_tip", U16(e.msg));
    } else {
        cloud_.Notice(U16(e.msg));
    }
    cloud_.Done(CloudFlow::kRegister, e.code == 1);
}

void AccountFlows::OnLoginReply(const CloudEnvelope& e, int number) {
    // Two log-ins get numbers 1 and 2. Reply 1 then arrives with loginNumber_ at 2, is dropped and
    // ends its flow as failed, and pendingLogin_ stays for log-in 2.
    if (number != loginNumber_) {
        spdlog::info("A log-in reply is dropped: a newer log-in was asked for since");
        cloud_.Done(CloudFlow::kLogin, false);
        return;
    }
    // The pending log-in is taken out whatever the outcome, so a failed reply leaves nothing for a
    // later reply to use.
    const std::optional<PendingLogin> login = std::exchange(pendingLogin_, std::nullopt);
    if (e.code != 1) {
        if (cloud_.Window())
            cloud_.SetTip("lable_login_tip", U16(e.msg));
        else
            cloud_.Notice(U16(e.msg));
        cloud_.Done(CloudFlow::kLogin, false);
        return;
    }
    // The id is kept even when the log-in is not completed because its window has closed.
    userId_ = IdText(e.data);
    // A log-in is completed only while its window is open.
    const bool complete = cloud_.Window() && login;
    if (complete)
        CompleteLogin(*login, ReplyText(e.data, "nick_name"));
    cloud_.Done(CloudFlow::kLogin, complete);
}

void AccountFlows::CompleteLogin(const PendingLogin& login, const std::u16string& nickname) {
    // The row of the account that logged in (not the previous account's), or a new one.
    CTvkAccount account = session_.Find(login.acount);
    account.acount = login.acount;
    // The hash log-in sends stays on disk only while the account asks to be remembered.
    account.password = login.remember ? U16(login.hash) : std::u16string();
    if (login.typed) {
        // An empty result leaves the stored local hash as it was.
        const std::string local = HashPassword(U8(*login.typed));
        if (!local.empty())
            account.passwordlocal = U16(local);
    }
    account.nikename = nickname;
    account.rmdpsd = login.remember ? 1 : 0;
    // Each log-in completed here stores autologin as 0.
    account.autologin = 0;
    // A refused save is logged, and the log-in still goes ahead.
    if (!session_.Save(account))
        spdlog::error("Cannot save account {}", U8(login.acount));
    // MakeCurrent reads the row back, so current_ holds what the database stores.
    session_.MakeCurrent(login.acount);
    // The scope changes after the save, so listeners already find the account's row stored.
    session_.SetScope(login.acount);

    cloud_.Shell().SetLoggedIn(true);
    cloud_.Screen().SetNickname(nickname);
    ReloadAccountPages(cloud_.Shell());
    // The account is offered the records of nobody, and the pages reload a second time once it
    // takes them.
    unowned_.OfferTo(login.acount, [this] { ReloadAccountPages(cloud_.Shell()); });
    if (AccountWindowView* w = cloud_.Window())
        w->Close();
    spdlog::info("Logged in to the cloud account {} (id {})", U8(login.acount), LogExcerpt(U8(userId_)));
}

void AccountFlows::OnResetReply(const CloudEnvelope& e) {
    // The pending reset is taken out on every reply, whether it succeeded or failed.
    const std::optional<PendingReset> reset = std::exchange(pendingReset_, std::nullopt);
    if (e.code != 1) {
        if (cloud_.Window())
            cloud_.SetTip("lable_find_tip", U16(e.msg));
        else
            cloud_.Notice(U16(e.msg));
    } else if (AccountWindowView* w = cloud_.Window()) {
        // The log-in panel takes the account and the password just set.
        w->ShowPanel(AccountPanel::kLogin);
        // Remember is unticked, so the typed new password is sent as typed rather than as a stored
        // hash.
        w->SetRemember(false, false);
        w->SetText("edit_login_acount", reset ? reset->phone : u"");
        w->SetText("edit_login_pwd", reset ? reset->password : u"");
    }
    cloud_.Done(CloudFlow::kReset, e.code == 1);
}

}  // namespace tvk

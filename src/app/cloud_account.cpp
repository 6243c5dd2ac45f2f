#include "app/cloud_account.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/cloud_settings.h"
#include "app/main_window.h"
#include "cloud/version_compare.h"
#include "common/log.h"
#include "common/password_hash.h"
#include "common/text.h"

namespace tvk {
namespace {

constexpr int64_t kBackupTimeoutMs = 300000;
constexpr int64_t kRestoreTimeoutMs = 10000;
// How long one slice of storing a downloaded book may keep the UI thread.
constexpr auto kStoreSlice = std::chrono::milliseconds(20);
// How many contacts a backup reads from the database in one turn (about 20 ms).
constexpr size_t kBackupSlice = 2000;

constexpr const char16_t* kCannotConnect = u"无法连接到服务器";
constexpr const char16_t* kNetworkTimeout = u"网络超时，请稍后再试......";

CloudFlow FlowOf(int kind) {
    switch (kind) {
        case kCloudCaptcha:
            return CloudFlow::kCode;
        case kCloudRegister:
            return CloudFlow::kRegister;
        case kCloudLogin:
            return CloudFlow::kLogin;
        case kCloudResetPassword:
            return CloudFlow::kReset;
        case kCloudBackup:
            return CloudFlow::kBackup;
        case kCloudRestore:
            return CloudFlow::kRestore;
        case kCloudVersionCheck:
            return CloudFlow::kVersionCheck;
        default:
            return CloudFlow::kFeedback;
    }
}

bool IsTransfer(int kind) {
    return kind == kCloudBackup || kind == kCloudRestore;
}

// The "id" of a log-in or registration reply as decimal text.
std::u16string IdText(const Json::Value& data) {
    const Json::Value& id = data.isObject() ? data["id"] : Json::Value();
    if (id.isIntegral())
        return ToU16(id.asInt64());
    if (id.isString())
        return U16(id.asString());
    return {};
}

std::u16string Member(const Json::Value& data, const char* name) {
    const Json::Value& v = data.isObject() ? data[name] : Json::Value();
    return v.isString() ? Utf8ToUtf16Lossy(v.asString()) : std::u16string();
}

// A password hash as log-in sends it. An account stored by an older version keeps the password
// itself in `password`; it is hashed here and replaced by its hash at the next log-in.
std::string StoredPasswordHash(const std::u16string& stored) {
    const std::string s = U8(stored);
    const bool isHash = s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
    return isHash ? s : md5Hex(s);
}

CTvkDataContact LocalContact(const CloudContact& c) {
    CTvkDataContact r;
    r.cid = c.id ? ToU16(c.id) : std::u16string();
    r.name = c.name;
    r.phone = c.phone;
    r.email = c.email;
    r.company = c.company;
    r.home = c.address;
    r.other = c.remark;
    return r;
}

}  // namespace

CloudAccount::CloudAccount(CMainWndUI& hub)
    : hub_(hub),
      cookieFile_(hub.Folders().cookieFile),
      client_(hub.Loop(), [this](CloudReply reply) { OnReply(std::move(reply)); }) {}

CloudAccount::~CloudAccount() {
    *alive_ = false;
    if (store_) {
        // What was stored so far is kept: the book is the same as after a restore of fewer contacts.
        hub_.Db().UserDb().EndTransaction(true);
        spdlog::info("Restore stopped by the end of the program after {} of {} contacts", store_->next,
                     store_->contacts.size());
    }
}

CloudScreen& CloudAccount::Screen() {
    return hub_.Shell().Cloud();
}

AccountWindowView* CloudAccount::Window() {
    return Screen().AccountWindow();
}

void CloudAccount::Notice(const std::u16string& text) {
    hub_.Notice(text);
}

void CloudAccount::Done(CloudFlow flow, bool ok) {
    if (observer_)
        observer_(flow, ok);
}

void CloudAccount::SetTip(const char* label, const std::u16string& text) {
    if (AccountWindowView* w = Window())
        w->SetText(label, text);
}

std::optional<CloudSettings> CloudAccount::Service(CloudFlow flow, bool quiet) {
    CloudSettings s = ReadCloudSettings(hub_);
    const bool feedback = flow == CloudFlow::kFeedback;
    if (!(feedback ? s.feedbackUrl : s.url).empty())
        return s;
    const std::u16string text =
        feedback ? u"意见反馈服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] feedback_url）"
                 : u"云服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] url）";
    if (quiet) {
        spdlog::info("{}", U8(text));
    } else if (feedback) {
        Screen().ShowFeedbackResult(false, text);
    } else {
        Notice(text);
    }
    Done(flow, false);
    return std::nullopt;
}

TransferOptions CloudAccount::Transport() const {
    TransferOptions o;
    o.cookieFile = cookieFile_;
    o.proxy = ProxyAddress(hub_.Settings());
    return o;
}

void CloudAccount::Send(CloudRequest request) {
    spdlog::debug("Cloud request {} ({})", request.kind, request.cmdHeader);
    client_.submit(std::move(request), Transport());
}

// ---- the account window --------------------------------------------------------------------------

AccountWindowView* CloudAccount::OpenAccountWindow(AccountPanel panel) {
    AccountWindowView* w = Screen().OpenAccountWindow(panel);
    if (w && panel == AccountPanel::kLogin) {
        // The remembered password is offered as a placeholder: only its hash is stored.
        const CTvkAccount& current = hub_.currentAccount_;
        const bool remember = current.rmdpsd > 0;
        w->SetRemember(remember, remember && !current.password.empty());
        w->SetText("edit_login_acount", remember ? current.acount : u"");
        w->SetText("edit_login_pwd", u"");
    }
    return w;
}

void CloudAccount::Login(const LoginForm& form) {
    const std::u16string tip = LoginFormTip(form);
    SetTip("lable_login_tip", tip);
    if (!tip.empty()) {
        Done(CloudFlow::kLogin, false);
        return;
    }
    PendingLogin login;
    login.acount = form.acount;
    login.remember = form.remember;
    if (form.remembered && form.password.empty()) {
        // Only an account that asked to be remembered is logged in without its password.
        const CTvkAccount stored = hub_.Db().Users().Read(form.acount);
        if (stored.rmdpsd <= 0 || stored.password.empty()) {
            SetTip("lable_login_tip", u"密码不能为空");
            Done(CloudFlow::kLogin, false);
            return;
        }
        login.hash = StoredPasswordHash(stored.password);
    } else {
        login.typed = form.password;
        login.hash = md5Hex(U8(form.password));
    }
    const auto s = Service(CloudFlow::kLogin);
    if (!s)
        return;
    Send(LoginRequest({s->url, s->salt}, U8(login.acount), login.hash, TerminalVersion(), kVersion,
                      makeRandom()));
    pendingLogin_ = std::move(login);
}

void CloudAccount::RequestRegisterCode(const std::u16string& phone) {
    if (AccountWindowView* w = Window())
        w->ShowPanel(AccountPanel::kRegister);
    const std::u16string tip = RegisterCodeTip(phone);
    if (!tip.empty()) {
        SetTip("lable_reg_tip", tip);
        Done(CloudFlow::kCode, false);
        return;
    }
    if (const auto s = Service(CloudFlow::kCode))
        Send(CaptchaRequest({s->url, s->salt}, "0", U8(phone), makeRandom()));
}

void CloudAccount::Register(const RegisterForm& form) {
    const std::u16string tip = RegisterFormTip(form);
    SetTip("lable_reg_tip", tip);
    if (!tip.empty()) {
        Done(CloudFlow::kRegister, false);
        return;
    }
    if (const auto s = Service(CloudFlow::kRegister)) {
        Send(RegisterRequest({s->url, s->salt}, U8(form.phone), U8(form.code), U8(form.nickname),
                             md5Hex(U8(form.password)), makeRandom()));
    }
}

void CloudAccount::RequestResetCode(const std::u16string& phone) {
    const std::u16string tip = ResetCodeTip(phone);
    SetTip("lable_find_tip", tip);
    if (!tip.empty()) {
        Done(CloudFlow::kCode, false);
        return;
    }
    if (const auto s = Service(CloudFlow::kCode))
        Send(CaptchaRequest({s->url, s->salt}, "1", U8(phone), makeRandom()));
}

void CloudAccount::ResetPassword(const ResetForm& form) {
    const std::u16string tip = ResetFormTip(form);
    SetTip("lable_find_tip", tip);
    if (!tip.empty()) {
        Done(CloudFlow::kReset, false);
        return;
    }
    if (const auto s = Service(CloudFlow::kReset)) {
        Send(ResetPasswordRequest({s->url, s->salt}, U8(form.phone), U8(form.code), md5Hex(U8(form.password)),
                                  makeRandom()));
        pendingReset_ = PendingReset{form.phone, form.password};
    }
}

void CloudAccount::Logout() {
    hub_.Db().UserDb().SetAccount(u"");
    userId_.clear();
    hub_.Shell().SetLoggedIn(false);
    Screen().SetNickname(u"");
    hub_.ReloadAccountPages();
    spdlog::info("Logged out of the cloud account");
}

// ---- contact backup and restore ------------------------------------------------------------------

void CloudAccount::Backup() {
    if (!Screen().IsLoggedIn()) {
        Notice(u"请登录后再备份联系人");
        Done(CloudFlow::kBackup, false);
        return;
    }
    const auto s = Service(CloudFlow::kBackup);
    if (!s)
        return;
    Screen().ShowBusy(u"正在备份联系人");
    hub_.Loop().setTimer(kTimerContactTransfer, kBackupTimeoutMs);
    transferFlow_ = CloudFlow::kBackup;

    if (backup_) {
        backup_->book.clear();  // a second click starts the reading over
        backup_->lastId = 0;
        return;
    }
    backup_ = BackupJob{{s->url, s->salt}, hub_.Db().UserDb().Account(), U8(userId_), {}, 0};
    ReadBackupSlice();
}

void CloudAccount::ReadBackupSlice() {
    BackupJob& job = *backup_;
    // Logged out meanwhile: nothing of another book goes up.
    if (hub_.Db().UserDb().Account() != job.account) {
        backup_.reset();
        EndTransfer();
        Done(CloudFlow::kBackup, false);
        return;
    }
    std::vector<CTvkDataContact> rows = hub_.Db().Contacts().ListOwnAfter(job.lastId, kBackupSlice);
    for (auto& r : rows) {
        job.lastId = r.id;
        job.book.push_back({0, std::move(r.name), std::move(r.phone), std::move(r.email),
                            std::move(r.company), std::move(r.home), std::move(r.other)});
    }
    if (rows.size() == kBackupSlice) {
        Later(&CloudAccount::ReadBackupSlice);
        return;
    }
    // The JSON text and its signature are made on the worker: a large book takes a while.
    client_.submit(
        [service = job.service, userId = job.userId, book = std::move(job.book)] {
            const std::string json = ContactsJson(book, userId);
            spdlog::debug("Contacts to back up ({} bytes): {}", json.size(), json.substr(0, 300));
            return BackupRequest(service, userId, json, makeRandom());
        },
        Transport());
    backup_.reset();
}

void CloudAccount::Later(void (CloudAccount::*step)()) {
    hub_.Loop().post([alive = std::weak_ptr<bool>(alive_), this, step] {
        if (auto a = alive.lock(); a && *a)
            (this->*step)();
    });
}

void CloudAccount::Restore() {
    if (!Screen().IsLoggedIn()) {
        Notice(u"请登录后再同步联系人");
        Done(CloudFlow::kRestore, false);
        return;
    }
    const auto s = Service(CloudFlow::kRestore);
    if (!s)
        return;
    // The label would otherwise still say what an earlier backup was doing.
    Screen().ShowBusy(u"正在同步联系人");
    hub_.Loop().setTimer(kTimerContactTransfer, kRestoreTimeoutMs);
    transferFlow_ = CloudFlow::kRestore;
    Send(RestoreRequest({s->url, s->salt}, U8(userId_), makeRandom()));
}

void CloudAccount::EndTransfer() {
    Screen().HideBusy();
    hub_.Loop().killTimer(kTimerContactTransfer);
}

void CloudAccount::OnTransferTimeout() {
    EndTransfer();
    Notice(kNetworkTimeout);
    Done(transferFlow_, false);
}

// ---- version check and feedback -------------------------------------------------------------------

void CloudAccount::CheckVersion(bool manual) {
    if (manual)
        manualCheck_ = true;
    // The automatic check at start-up stays quiet when no service is set.
    if (const auto s = Service(CloudFlow::kVersionCheck, !manual))
        Send(VersionCheckRequest({s->url, s->salt}, makeRandom()));
}

void CloudAccount::SendFeedback(const std::u16string& content, const std::u16string& tel) {
    if (content.empty()) {
        Screen().ShowFeedbackResult(false, u"请填写反馈内容");
        Done(CloudFlow::kFeedback, false);
        return;
    }
    const auto s = Service(CloudFlow::kFeedback);
    if (!s)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    Send(FeedbackRequest(s->feedbackUrl, s->salt, ms, U8(content), U8(tel), makeRandom()));
}

// ---- replies ---------------------------------------------------------------------------------------

void CloudAccount::OnReply(CloudReply reply) {
    if (reply.outcome != TransferOutcome::kReplied) {
        OnTransportFailure(reply);
        return;
    }
    if (!reply.envelope) {
        // Not the service's JSON: ignored, as if nothing had come.
        spdlog::warn("Cloud reply of kind {} ignored: it holds no JSON envelope ({} bytes)", reply.kind,
                     reply.bytes);
        Done(FlowOf(reply.kind), false);
        return;
    }
    const CloudEnvelope& e = *reply.envelope;
    if (e.code != 1)
        spdlog::info("Cloud reply of kind {}: code {} {}", reply.kind, e.code, e.msg);
    switch (reply.kind) {
        case kCloudCaptcha:
            return OnCodeReply(e);
        case kCloudRegister:
            return OnRegisterReply(e);
        case kCloudLogin:
            return OnLoginReply(e);
        case kCloudResetPassword:
            return OnResetReply(e);
        case kCloudVersionCheck:
            return OnVersionReply(e);
        case kCloudBackup:
            return OnBackupReply(e);
        case kCloudRestore:
            return OnRestoreReply(e, std::move(reply.contacts));
        case kCloudFeedback:
            return OnFeedbackReply(e);
        default:
            break;
    }
}

void CloudAccount::OnTransportFailure(const CloudReply& reply) {
    // Only the contact transfers own the busy indicator and timer 2026.
    if (IsTransfer(reply.kind))
        EndTransfer();
    if (reply.kind == kCloudFeedback) {
        Screen().ShowFeedbackResult(false, reply.outcome == TransferOutcome::kCannotConnect ? kCannotConnect
                                           : reply.outcome == TransferOutcome::kTimedOut    ? kNetworkTimeout
                                                                                         : u"提交失败");
    } else if (reply.outcome == TransferOutcome::kCannotConnect && reply.kind != kCloudVersionCheck) {
        Notice(kCannotConnect);
    }
    Done(FlowOf(reply.kind), false);
}

void CloudAccount::OnCodeReply(const CloudEnvelope& e) {
    if (e.code != 1) {
        Notice(U16(e.msg));
    } else if (AccountWindowView* w = Window(); w && w->VisiblePanel() == AccountPanel::kRegister) {
        w->SetText("lable_reg_tip", u"发送验证成功，请注意查看");
    }
    Done(CloudFlow::kCode, e.code == 1);
}

void CloudAccount::OnRegisterReply(const CloudEnvelope& e) {
    if (e.code == 1) {
        userId_ = IdText(e.data);
        SetTip("lable_reg_tip", u"注册Tovrilka账号成功");
        spdlog::info("Registered cloud account {} (id {})", U8(Member(e.data, "phone")), U8(userId_));
    } else if (Window()) {
        SetTip("lable_reg_tip", U16(e.msg));
    } else {
        Notice(U16(e.msg));
    }
    Done(CloudFlow::kRegister, e.code == 1);
}

void CloudAccount::OnLoginReply(const CloudEnvelope& e) {
    const std::optional<PendingLogin> login = std::exchange(pendingLogin_, std::nullopt);
    if (e.code != 1) {
        if (Window())
            SetTip("lable_login_tip", U16(e.msg));
        else
            Notice(U16(e.msg));
        Done(CloudFlow::kLogin, false);
        return;
    }
    userId_ = IdText(e.data);
    // A log-in is completed only while its window is open.
    const bool complete = Window() && login;
    if (complete)
        CompleteLogin(*login, Member(e.data, "nick_name"));
    Done(CloudFlow::kLogin, complete);
}

void CloudAccount::CompleteLogin(const PendingLogin& login, const std::u16string& nickname) {
    // The row of the account that logged in (not the previous account's), or a new one.
    CTvkAccount account = hub_.Db().Users().Read(login.acount);
    account.acount = login.acount;
    account.password = U16(login.hash);
    if (login.typed) {
        const std::string local = HashPassword(U8(*login.typed));
        if (!local.empty())
            account.passwordlocal = U16(local);
    }
    account.nikename = nickname;
    account.rmdpsd = login.remember ? 1 : 0;
    account.autologin = 0;
    if (!hub_.Db().Users().Save(account))
        spdlog::error("Cannot save account {}", U8(login.acount));
    hub_.currentAccount_ = hub_.Db().Users().Read(login.acount);
    hub_.accounts_ = hub_.Db().Users().All();
    hub_.Db().UserDb().SetAccount(login.acount);

    hub_.Shell().SetLoggedIn(true);
    Screen().SetNickname(nickname);
    hub_.ReloadAccountPages();
    if (AccountWindowView* w = Window())
        w->Close();
    spdlog::info("Logged in to the cloud account {} (id {})", U8(login.acount), U8(userId_));
}

void CloudAccount::OnResetReply(const CloudEnvelope& e) {
    const std::optional<PendingReset> reset = std::exchange(pendingReset_, std::nullopt);
    if (e.code != 1) {
        if (Window())
            SetTip("lable_find_tip", U16(e.msg));
        else
            Notice(U16(e.msg));
    } else if (AccountWindowView* w = Window()) {
        // The log-in panel takes the account and the password just set.
        w->ShowPanel(AccountPanel::kLogin);
        w->SetRemember(false, false);
        w->SetText("edit_login_acount", reset ? reset->phone : u"");
        w->SetText("edit_login_pwd", reset ? reset->password : u"");
    }
    Done(CloudFlow::kReset, e.code == 1);
}

void CloudAccount::OnVersionReply(const CloudEnvelope& e) {
    if (e.code != 1) {
        Notice(u"检查新版本失败:" + U16(e.msg));
        Done(CloudFlow::kVersionCheck, false);
        return;
    }
    if (e.data.isNull()) {
        Done(CloudFlow::kVersionCheck, true);
        return;
    }
    const std::u16string version = Member(e.data, "version");
    const std::u16string url = Member(e.data, "download_url");
    if (IsNewerVersion(version, url, U16(kVersion))) {
        spdlog::info("Version {} is published at {}", U8(version), U8(url));
        Screen().ShowNewVersion(version, U8(url));
    } else if (manualCheck_) {
        Screen().ShowNoNewVersion();
    }
    Done(CloudFlow::kVersionCheck, true);
}

void CloudAccount::OnBackupReply(const CloudEnvelope& e) {
    EndTransfer();
    Notice(e.code == 1 ? std::u16string(u"备份联系人成功") : u"备份联系人失败:" + U16(e.msg));
    Done(CloudFlow::kBackup, e.code == 1);
}

void CloudAccount::OnRestoreReply(const CloudEnvelope& e, std::vector<CloudContact> contacts) {
    hub_.Loop().killTimer(kTimerContactTransfer);
    if (e.code != 1) {
        Screen().HideBusy();
        Notice(u"下载联系人失败");
        Done(CloudFlow::kRestore, false);
        return;
    }
    if (contacts.empty()) {  // "data" null or an empty array: nothing to store, nothing to say
        Screen().HideBusy();
        Done(CloudFlow::kRestore, true);
        return;
    }
    StoreDownloadedContacts(std::move(contacts));
}

void CloudAccount::OnFeedbackReply(const CloudEnvelope& e) {
    Screen().ShowFeedbackResult(
        e.code == 1, e.code == 1 ? std::u16string(u"提交成功，感谢您的反馈") : u"提交失败:" + U16(e.msg));
    Done(CloudFlow::kFeedback, e.code == 1);
}

// ---- storing a downloaded book ----------------------------------------------------------------------

void CloudAccount::StoreDownloadedContacts(std::vector<CloudContact> contacts) {
    if (store_) {  // a second download while the first is still being stored waits its turn
        waitingStores_.push_back(std::move(contacts));
        return;
    }
    const int before = hub_.Db().Contacts().CountOwn();
    if (!hub_.Db().UserDb().BeginTransaction()) {
        EndStore(false);
        return;
    }
    store_ = StoreJob{std::move(contacts), 0, before};
    StoreSlice();
}

void CloudAccount::StoreSlice() {
    if (!store_)
        return;
    StoreJob& job = *store_;
    const auto until = std::chrono::steady_clock::now() + kStoreSlice;
    while (job.next < job.contacts.size() && std::chrono::steady_clock::now() < until) {
        const CloudContact& c = job.contacts[job.next++];
        if (c.name.empty() && c.phone.empty() && c.email.empty() && c.company.empty() && c.address.empty() &&
            c.remark.empty()) {
            ++job.empty;  // the placeholder of an empty book's backup
        } else if (hub_.Db().Contacts().Add(LocalContact(c))) {
            ++job.stored;  // added, or skipped: restoring twice does not double the book
        } else {
            // As in a batch: a contact the database refuses undoes the whole restore.
            spdlog::error("Restore stopped: contact {} of {} was refused", job.next, job.contacts.size());
            hub_.Db().UserDb().EndTransaction(false);
            store_.reset();
            EndStore(false);
            return;
        }
    }
    if (job.next < job.contacts.size()) {
        // The rest in a later turn, so the window keeps answering meanwhile.
        Later(&CloudAccount::StoreSlice);
        return;
    }
    const bool committed = hub_.Db().UserDb().EndTransaction(true);
    if (committed) {
        const size_t added =
            static_cast<size_t>(std::max(0, hub_.Db().Contacts().CountOwn() - job.bookBefore));
        spdlog::info("Restored contacts: {} added, {} already in the book, {} empty", added,
                     job.stored - std::min(added, job.stored), job.empty);
    }
    store_.reset();
    EndStore(committed);
}

void CloudAccount::EndStore(bool stored) {
    hub_.Loop().killTimer(kTimerContactTransfer);
    Screen().HideBusy();
    if (stored)
        hub_.Shell().ReloadPage(Page::kContacts);
    Notice(stored ? u"同步联系人成功" : u"同步联系人失败");
    Done(CloudFlow::kRestore, stored);
    if (!waitingStores_.empty()) {
        auto next = std::move(waitingStores_.front());
        waitingStores_.pop_front();
        Screen().ShowBusy(u"正在同步联系人");
        StoreDownloadedContacts(std::move(next));
    }
}

}  // namespace tvk

#include "app/contact_sync.h"

#include <utility>

#include "app/account_session.h"
#include "app/hub_constants.h"
#include "app/ui_shell.h"
#include "common/log.h"
#include "common/message_loop.h"
#include "common/text.h"
#include "data/contacts_table.h"

namespace tvk {
namespace {

constexpr int64_t kBackupTimeoutMs = 300000;
constexpr int64_t kRestoreTimeoutMs = 10000;
// How many contacts a backup reads from the database in one turn (about 20 ms).
constexpr size_t kBackupSlice = 2000;

}  // namespace

ContactSync::ContactSync(CloudFlowContext& cloud, AccountSession& session, ContactsTable& contacts,
                         const std::u16string& userId, std::function<void()> onSessionLost)
    : cloud_(cloud),
      session_(session),
      contacts_(contacts),
      userId_(userId),
      onSessionLost_(std::move(onSessionLost)),
      store_(cloud.Loop(), contacts, [this](bool stored) { OnStored(stored); }),
      later_(cloud.Loop()),
      client_(cloud.Loop(), "cloud-sync") {
    listener_ = session_.Listen([this] { OnAccountChanged(); });
}

ContactSync::~ContactSync() {
    session_.Unlisten(listener_);
}

std::optional<CloudSettings> ContactSync::BeginTransfer(CloudFlow flow, const char16_t* refusal,
                                                        const char16_t* busy, int64_t timeoutMs) {
    if (!cloud_.Screen().IsLoggedIn()) {
        cloud_.Notice(refusal);
        cloud_.Done(flow, false);
        return std::nullopt;
    }
    auto s = cloud_.Service(flow);
    if (!s)
        return std::nullopt;
    // The label would otherwise still say what an earlier transfer was doing.
    cloud_.Screen().ShowBusy(busy);
    cloud_.Loop().setTimer(kTimerContactTransfer, timeoutMs);
    transferFlow_ = flow;
    return s;
}

CloudFlowContext::Wanted ContactSync::WantedIn(uint64_t generation) const {
    return [this, generation] { return session_.Generation() == generation; };
}

void ContactSync::Answered() {
    if (!inFlight_.empty())
        inFlight_.pop_front();
}

// ---- backup ----------------------------------------------------------------------------------------

void ContactSync::Backup() {
    const auto s =
        BeginTransfer(CloudFlow::kBackup, u"请登录后再备份联系人", u"正在备份联系人", kBackupTimeoutMs);
    if (!s)
        return;
    if (backup_) {
        backup_->book.clear();  // a second click starts the reading over
        backup_->lastId = 0;
        return;
    }
    backup_ = BackupJob{{s->url, s->salt}, U8(userId_), {}, 0};
    ReadBackupSlice();
}

void ContactSync::ReadBackupSlice() {
    BackupJob& job = *backup_;
    std::optional<std::vector<CTvkDataContact>> rows = contacts_.ListOwnAfter(job.lastId, kBackupSlice);
    if (!rows) {
        // A part of the book must never replace the whole cloud copy.
        backup_.reset();
        EndTransfer();
        cloud_.Notice(u"备份联系人失败:无法读取联系人");
        cloud_.Done(CloudFlow::kBackup, false);
        return;
    }
    for (auto& r : *rows) {
        job.lastId = r.id;
        job.book.push_back({0, std::move(r.name), std::move(r.phone), std::move(r.email),
                            std::move(r.company), std::move(r.home), std::move(r.other)});
    }
    const uint64_t generation = session_.Generation();
    if (rows->size() == kBackupSlice) {
        // A change of the account meanwhile ended this backup (OnAccountChanged).
        later_.Post([this, generation] {
            if (backup_ && session_.Generation() == generation)
                ReadBackupSlice();
        });
        return;
    }
    // The JSON text and its signature are made on the worker: a large book takes a while.
    inFlight_.push_back(CloudFlow::kBackup);
    cloud_.Send(
        client_, CloudFlow::kBackup,
        [service = job.service, userId = job.userId, book = std::move(job.book)] {
            const std::string json = ContactsJson(book, userId);
            spdlog::debug("Contacts to back up ({} bytes): {}", json.size(), json.substr(0, 300));
            return BackupRequest(service, userId, json, makeRandom());
        },
        [this](const CloudEnvelope& e) { OnBackupReply(e); },
        [this](const CloudReply& r) { OnTransferFailure(r); }, WantedIn(generation));
    backup_.reset();
}

void ContactSync::OnBackupReply(const CloudEnvelope& e) {
    Answered();
    EndTransfer();
    cloud_.Notice(e.code == 1 ? std::u16string(u"备份联系人成功") : u"备份联系人失败:" + U16(e.msg));
    cloud_.Done(CloudFlow::kBackup, e.code == 1);
    if (SessionLost(e))
        onSessionLost_();
}

// ---- restore ---------------------------------------------------------------------------------------

void ContactSync::Restore() {
    const auto s =
        BeginTransfer(CloudFlow::kRestore, u"请登录后再同步联系人", u"正在同步联系人", kRestoreTimeoutMs);
    if (!s)
        return;
    // The contacts are read on the worker, off the UI thread.
    inFlight_.push_back(CloudFlow::kRestore);
    cloud_.Send<std::vector<CloudContact>>(
        client_, RestoreRequest({s->url, s->salt}, U8(userId_), makeRandom()), &TakeRestoredContacts,
        [this](const CloudEnvelope& e, std::vector<CloudContact> contacts) {
            OnRestoreReply(e, std::move(contacts));
        },
        [this](const CloudReply& r) { OnTransferFailure(r); }, WantedIn(session_.Generation()));
}

void ContactSync::OnRestoreReply(const CloudEnvelope& e, std::vector<CloudContact> contacts) {
    Answered();
    cloud_.Loop().killTimer(kTimerContactTransfer);
    if (e.code != 1) {
        cloud_.Screen().HideBusy();
        cloud_.Notice(u"下载联系人失败");
        cloud_.Done(CloudFlow::kRestore, false);
        if (SessionLost(e))
            onSessionLost_();
        return;
    }
    if (contacts.empty()) {  // "data" null or an empty array: nothing to store, nothing to say
        cloud_.Screen().HideBusy();
        cloud_.Done(CloudFlow::kRestore, true);
        return;
    }
    if (store_.Storing()) {  // a second download while the first is still being stored waits its turn
        waitingStores_.push_back(std::move(contacts));
        return;
    }
    store_.Store(std::move(contacts));
}

void ContactSync::OnStored(bool stored) {
    cloud_.Loop().killTimer(kTimerContactTransfer);
    cloud_.Screen().HideBusy();
    if (stored)
        cloud_.Shell().ReloadPage(Page::kContacts);
    cloud_.Notice(stored ? u"同步联系人成功" : u"同步联系人失败");
    cloud_.Done(CloudFlow::kRestore, stored);
    if (!waitingStores_.empty()) {
        auto next = std::move(waitingStores_.front());
        waitingStores_.pop_front();
        cloud_.Screen().ShowBusy(u"正在同步联系人");
        store_.Store(std::move(next));
    }
}

// ---- the end of a transfer -------------------------------------------------------------------------

void ContactSync::OnTransferFailure(const CloudReply& reply) {
    Answered();
    // Only the contact transfers own the busy indicator and timer 2026.
    EndTransfer();
    cloud_.TellFailure(reply);
}

void ContactSync::EndTransfer() {
    cloud_.Screen().HideBusy();
    cloud_.Loop().killTimer(kTimerContactTransfer);
}

void ContactSync::OnTransferTimeout() {
    EndTransfer();
    cloud_.Notice(kNetworkTimeout);
    cloud_.Done(transferFlow_, false);
}

void ContactSync::OnAccountChanged() {
    // What was under way belonged to the account before: it ends now, unsaid (the user changed
    // the account), and the replies still to come are dropped (WantedIn).
    std::vector<CloudFlow> ended(inFlight_.begin(), inFlight_.end());
    inFlight_.clear();
    if (backup_) {
        backup_.reset();
        ended.push_back(CloudFlow::kBackup);
    }
    if (store_.Storing()) {
        store_.Stop();
        ended.push_back(CloudFlow::kRestore);
    }
    ended.insert(ended.end(), waitingStores_.size(), CloudFlow::kRestore);
    waitingStores_.clear();
    if (ended.empty())
        return;
    spdlog::info("{} contact transfers of the account before ended by the change of account", ended.size());
    EndTransfer();
    for (CloudFlow flow : ended)
        cloud_.Done(flow, false);
}

}  // namespace tvk

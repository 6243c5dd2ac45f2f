#pragma once
// The contact book's backup and restore behind "ButtonUpload" and "ButtonDownload", with their
// busy indicator and time-out timer 2026. A backup reads the account's book a slice per turn of
// the UI loop and sends it whole, or nothing when the book cannot be read; a restore's reply is
// read into contacts on the worker and added here (ContactStore). Both share one client: a
// restore clicked during a backup goes out once the backup's reply came, as the two share the
// indicator and the timer.
//
// Every transfer belongs to the account that started it: a change of the account scope (log-out,
// another account, the lock screen) ends the transfers under way, stops a store before it wrote,
// and their replies are dropped when they come.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cloud_flow_context.h"
#include "app/contact_store.h"
#include "cloud/cloud_client.h"
#include "cloud/contact_transfer.h"
#include "cloud/request_builders.h"

namespace tvk {

class AccountSession;
class ContactsTable;

class ContactSync {
  public:
    // `userId` is the service's id of the logged-in account (AccountFlows keeps it); `session`
    // says whose book is backed up, `contacts` holds it. `onSessionLost` runs when the service
    // says the account is not logged in there.
    ContactSync(CloudFlowContext& cloud, AccountSession& session, ContactsTable& contacts,
                const std::u16string& userId, std::function<void()> onSessionLost);
    ~ContactSync();
    ContactSync(const ContactSync&) = delete;
    ContactSync& operator=(const ContactSync&) = delete;

    void Backup();   // "ButtonUpload"
    void Restore();  // "ButtonDownload"
    // Timer 2026 fired: no reply came within the transfer's time.
    void OnTransferTimeout();
    // True while a downloaded contact book is being stored.
    bool Storing() const { return store_.Storing(); }

  private:
    // The book being read for a backup, a slice per turn of the UI loop.
    struct BackupJob {
        CloudService service;
        std::string userId;
        std::vector<CloudContact> book;
        int lastId = 0;
    };

    // What both transfers begin with: refused (`refusal`) without a log-in or a service address,
    // else the busy indicator says `busy` and timer 2026 is armed for `timeoutMs`.
    std::optional<CloudSettings> BeginTransfer(CloudFlow flow, const char16_t* refusal, const char16_t* busy,
                                               int64_t timeoutMs);
    void ReadBackupSlice();
    void OnBackupReply(const CloudEnvelope& e);
    void OnRestoreReply(const CloudEnvelope& e, std::vector<CloudContact> contacts);
    // A transfer failed: the indicator and the timer go, and the user hears why.
    void OnTransferFailure(const CloudReply& reply);
    // The store of a restore ended (see ContactStore).
    void OnStored(bool stored);
    void EndTransfer();
    // A reply of the request sent in `generation` of the account scope is still wanted.
    CloudFlowContext::Wanted WantedIn(uint64_t generation) const;
    // The request in flight answered (first in, first out: one client).
    void Answered();
    // The service refused because the account is not logged in there.
    static bool SessionLost(const CloudEnvelope& e) { return e.code != 1 && e.msg == kNotLoggedInMsg; }
    void OnAccountChanged();

    CloudFlowContext& cloud_;
    AccountSession& session_;
    ContactsTable& contacts_;
    const std::u16string& userId_;
    std::function<void()> onSessionLost_;
    CloudFlow transferFlow_ = CloudFlow::kBackup;  // the flow timer 2026 belongs to
    std::optional<BackupJob> backup_;
    // The transfers sent and not answered yet, oldest first.
    std::deque<CloudFlow> inFlight_;
    ContactStore store_;
    // Downloads that came while an earlier one was being stored wait their turn.
    std::deque<std::vector<CloudContact>> waitingStores_;
    LaterTurns later_;
    int listener_ = 0;
    CloudClient client_;  // last: no reply reaches the members above once they are gone
};

}  // namespace tvk

#pragma once
// The contact book's backup and restore behind "ButtonUpload" and "ButtonDownload", with their
// busy indicator and time-out timer 2026. A backup reads the account's book a slice per turn of
// the UI loop and sends it; a restore's reply is read into contacts on the worker and stored
// here a slice per turn (ContactStore). Both share one client: a restore clicked during a backup
// goes out once the backup's reply came, as the two share the indicator and the timer.
#include <cstdint>
#include <deque>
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
class UserDatabase;

class ContactSync {
  public:
    // `userId` is the service's id of the logged-in account (AccountFlows keeps it); `session`
    // says whose book is backed up, `db` and `contacts` hold it.
    ContactSync(CloudFlowContext& cloud, const AccountSession& session, UserDatabase& db,
                ContactsTable& contacts, const std::u16string& userId);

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
        std::u16string account;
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
    // A transfer failed: the indicator and the timer go, and the user hears why when nobody
    // answered.
    void OnTransferFailure(const CloudReply& reply);
    // The store of a restore ended (see ContactStore).
    void OnStored(bool stored);
    void EndTransfer();

    CloudFlowContext& cloud_;
    const AccountSession& session_;
    ContactsTable& contacts_;
    const std::u16string& userId_;
    CloudFlow transferFlow_ = CloudFlow::kBackup;  // the flow timer 2026 belongs to
    std::optional<BackupJob> backup_;
    ContactStore store_;
    // Downloads that came while an earlier one was being stored wait their turn.
    std::deque<std::vector<CloudContact>> waitingStores_;
    LaterTurns later_;
    CloudClient client_;  // last: no reply reaches the members above once they are gone
};

}  // namespace tvk

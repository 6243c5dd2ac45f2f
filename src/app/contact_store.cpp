#include "app/contact_store.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk {
namespace {

// How long one slice of storing a downloaded book may keep the UI thread.
constexpr auto kStoreSlice = std::chrono::milliseconds(20);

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

ContactStore::ContactStore(MessageLoop& loop, UserDatabase& db, ContactsTable& contacts, Ended onEnded)
    : db_(db), contacts_(contacts), onEnded_(std::move(onEnded)), later_(loop) {}

ContactStore::~ContactStore() {
    if (job_) {
        db_.EndTransaction(true);
        spdlog::info("Restore stopped by the end of the program after {} of {} contacts", job_->next,
                     job_->contacts.size());
    }
}

void ContactStore::Store(std::vector<CloudContact> contacts) {
    const int before = contacts_.CountOwn();
    if (!db_.BeginTransaction()) {
        onEnded_(false);
        return;
    }
    job_ = Job{std::move(contacts), 0, before};
    StoreSlice();
}

void ContactStore::StoreSlice() {
    if (!job_)
        return;
    Job& job = *job_;
    const auto until = std::chrono::steady_clock::now() + kStoreSlice;
    while (job.next < job.contacts.size() && std::chrono::steady_clock::now() < until) {
        const CloudContact& c = job.contacts[job.next++];
        if (c.name.empty() && c.phone.empty() && c.email.empty() && c.company.empty() && c.address.empty() &&
            c.remark.empty()) {
            ++job.empty;  // the placeholder of an empty book's backup
        } else if (contacts_.Add(LocalContact(c))) {
            ++job.stored;  // added, or skipped: restoring twice does not double the book
        } else {
            // As in a batch: a contact the database refuses undoes the whole restore.
            spdlog::error("Restore stopped: contact {} of {} was refused", job.next, job.contacts.size());
            db_.EndTransaction(false);
            job_.reset();
            onEnded_(false);
            return;
        }
    }
    if (job.next < job.contacts.size()) {
        // The rest in a later turn, so the window keeps answering meanwhile.
        later_.Post([this] { StoreSlice(); });
        return;
    }
    const bool committed = db_.EndTransaction(true);
    if (committed) {
        const size_t added = static_cast<size_t>(std::max(0, contacts_.CountOwn() - job.bookBefore));
        spdlog::info("Restored contacts: {} added, {} already in the book, {} empty", added,
                     job.stored - std::min(added, job.stored), job.empty);
    }
    job_.reset();
    onEnded_(committed);
}

}  // namespace tvk

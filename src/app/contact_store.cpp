/*
 * Turns a downloaded cloud book into local contacts a slice at a time on the UI loop, then adds
 * them in one call. Store posts the first slice. Each PrepareSlice converts contacts for up to 20
 * ms and posts its successor, and that successor calls Write once all are converted. A job number,
 * bumped by Stop and Write, makes any posted step of an ended job do nothing. Write reports the
 * outcome through onEnded_.
 */
#include "app/contact_store.h"

#include <chrono>
#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "data/contacts_table.h"
#include "name_index/name_index.h"

namespace tvk {
namespace {

// How long one slice of making a downloaded book ready may keep the UI thread.
constexpr auto kStoreSlice = std::chrono::milliseconds(20);

// A zero cloud id leaves cid empty. Normalising the phone and computing the name index here keeps
// that work in the slices rather than in the write.
CTvkDataContact LocalContact(const CloudContact& c) {
    CTvkDataContact r;
    r.cid = c.id ? ToU16(c.id) : std::u16string();
    r.name = c.name;
    r.phone = NormalisePhone(c.phone);
    r.email = c.email;
    r.company = c.company;
    r.home = c.address;
    r.other = c.remark;
    r.nameindex = NameIndex(r.name);
    return r;
}

// A cloud contact whose text fields are all empty is counted and skipped; its id is not looked at.
bool IsPlaceholder(const CloudContact& c) {
    return c.name.empty() && c.phone.empty() && c.email.empty() && c.company.empty() && c.address.empty() &&
           c.remark.empty();
}

}  // namespace

ContactStore::ContactStore(MessageLoop& loop, ContactsTable& contacts, Ended onEnded)
    : contacts_(contacts), onEnded_(std::move(onEnded)), later_(loop) {}

void ContactStore::Store(std::vector<CloudContact> contacts) {
    // A new Job replaces job_ outright. ready is reserved to the full count because at most every
    // contact becomes ready.
    job_ = Job{std::move(contacts), 0, {}, 0};
    job_->ready.reserve(job_->contacts.size());
    // The increment gives this store its number. A Stop before the turn comes changes the number,
    // so the posted step then does nothing.
    later_.Post([this, number = ++jobNumber_] {
        if (number == jobNumber_)
            PrepareSlice();
    });
}

void ContactStore::Stop() {
    if (!job_)
        return;
    spdlog::info("Restore stopped after {} of {} contacts were made ready; nothing was stored", job_->next,
                 job_->contacts.size());
    job_.reset();
    ++jobNumber_;
}

void ContactStore::PrepareSlice() {
    if (!job_)
        return;
    Job& job = *job_;
    const auto until = std::chrono::steady_clock::now() + kStoreSlice;
    while (job.next < job.contacts.size() && std::chrono::steady_clock::now() < until) {
        CloudContact& c = job.contacts[job.next++];
        if (IsPlaceholder(c)) {
            ++job.empty;  // the placeholder of an empty book's backup
        } else {
            job.ready.push_back(LocalContact(c));
            c = CloudContact{};  // its text now lives in `ready` only
        }
    }
    // The rest, then the write, in later turns, so the window keeps answering meanwhile.
    later_.Post([this, number = jobNumber_] {
        if (number != jobNumber_)
            return;
        if (job_ && job_->next < job_->contacts.size())
            PrepareSlice();
        else
            Write();
    });
}

void ContactStore::Write() {
    if (!job_)
        return;
    // The job is moved out and the number bumped before AddMissing and onEnded_, so a callback
    // that starts the next store finds nothing in progress.
    const Job job = std::move(*job_);
    job_.reset();
    ++jobNumber_;
    const std::optional<size_t> added = contacts_.AddMissing(job.ready);
    if (added) {
        // With 10 ready contacts and 7 added, the log reads 7 added and 3 already in the book.
        spdlog::info("Restored contacts: {} added, {} already in the book, {} empty", *added,
                     job.ready.size() - *added, job.empty);
    } else {
        spdlog::error("Restore undone: the database refused it");
    }
    onEnded_(added.has_value());
}

}  // namespace tvk

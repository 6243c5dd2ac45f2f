#pragma once
// A downloaded contact book stored into the account's book: every contact in one transaction
// (numbers the account already has are skipped by the contact insert), a slice per turn of the UI
// loop so the window keeps answering meanwhile. A contact the database refuses, or a failed
// commit, undoes it all.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/cloud_flow_context.h"
#include "cloud/contact_transfer.h"

namespace tvk {

class ContactsTable;
class MessageLoop;
class UserDatabase;

class ContactStore {
  public:
    // Told once per store whether it was stored; may start the next store.
    using Ended = std::function<void(bool stored)>;

    // `db` holds the store's transaction; `contacts` is the account's book.
    ContactStore(MessageLoop& loop, UserDatabase& db, ContactsTable& contacts, Ended onEnded);
    // Stops a store in the middle: what was stored so far is kept, as after a restore of fewer
    // contacts.
    ~ContactStore();
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Starts storing `contacts`; only while nothing is being stored.
    void Store(std::vector<CloudContact> contacts);
    bool Storing() const { return job_.has_value(); }

  private:
    struct Job {
        std::vector<CloudContact> contacts;
        size_t next = 0;
        int bookBefore = 0;  // the account's contacts before: what was added is the difference
        size_t stored = 0, empty = 0;
    };

    void StoreSlice();

    UserDatabase& db_;
    ContactsTable& contacts_;
    Ended onEnded_;
    std::optional<Job> job_;
    LaterTurns later_;
};

}  // namespace tvk

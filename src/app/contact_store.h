#pragma once
// A downloaded contact book added to the account's book. The contacts are first made ready (their
// numbers normalised, their name indexes computed) a slice per turn of the UI loop, so the window
// keeps answering; nothing is written meanwhile. Then what the book does not hold yet is added in
// one short transaction (ContactsTable::AddMissing): other writes made meanwhile are never part of
// it, a backup reads the book either without or with the whole restore, and a contact the database
// refuses undoes only the restore. Stop() drops a store before it wrote anything.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "app/cloud_flow_context.h"
#include "cloud/contact_transfer.h"
#include "data/records.h"

namespace tvk {

class ContactsTable;
class MessageLoop;

class ContactStore {
  public:
    // Told once per store whether it was stored (never after Stop()); may start the next store.
    using Ended = std::function<void(bool stored)>;

    // `contacts` is the account's book.
    ContactStore(MessageLoop& loop, ContactsTable& contacts, Ended onEnded);
    ContactStore(const ContactStore&) = delete;
    ContactStore& operator=(const ContactStore&) = delete;

    // Starts storing `contacts` from the next turn on; only while nothing is being stored.
    void Store(std::vector<CloudContact> contacts);
    // The store in progress ends without a word and without having written anything.
    void Stop();
    bool Storing() const { return job_.has_value(); }

  private:
    struct Job {
        std::vector<CloudContact> contacts;
        size_t next = 0;
        std::vector<CTvkDataContact> ready;
        size_t empty = 0;
    };

    void PrepareSlice();
    void Write();

    ContactsTable& contacts_;
    Ended onEnded_;
    std::optional<Job> job_;
    // A stopped store's steps still queued on the loop see another job number and do nothing.
    int jobNumber_ = 0;
    LaterTurns later_;
};

}  // namespace tvk

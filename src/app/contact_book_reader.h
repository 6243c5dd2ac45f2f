#pragma once
// ContactBookReader: reads the contacts list (the whole book or a search result, sorted) on a
// Worker with a read-only connection of its own, and hands the result to the UI thread through
// the MessageLoop. Reading and sorting 100,000 contacts takes a few hundred ms; on the UI thread
// that held the window still on every tab click and every keystroke of the search box.
//
// The reads share one Worker lane: a newer request supersedes the older ones, so a late result of
// an earlier load or keystroke never reaches the list. A request the worker has not started yet
// is dropped outright, and a superseded read is neither finished nor sorted.
//
// The whole book (an empty key) of more than a screenful comes in two parts read in one read
// transaction: first its first kHeadRows contacts in list order (a query that returns only
// those), then the whole list, so the page shows its first screen long before the rest is read.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/worker.h"
#include "data/records.h"

namespace tvk {

class ContactsTable;
class MessageLoop;

// The list of the contacts page from `contacts`, for the account of its connection: the whole
// book for an empty key, else the search result; sorted by name index. The one place these rules
// are read, on either thread.
std::vector<CTvkDataContact> ReadContactBook(ContactsTable& contacts, const std::u16string& key);

class ContactBookReader {
  public:
    // `complete` false: the first contacts of the list only; the whole list follows.
    using Show = std::function<void(std::vector<CTvkDataContact> sorted, bool complete)>;
    static constexpr int kHeadRows = 500;

    // `userDbPath`: the user database the hub keeps open (in write-ahead-log mode, so this
    // reader never blocks its writes). The worker's thread starts with the first request.
    ContactBookReader(MessageLoop& loop, std::u16string userDbPath);
    // Results not yet shown are dropped; a read in progress is stopped, never waited for beyond
    // the Worker's grace (common/worker.h).
    ~ContactBookReader();
    ContactBookReader(const ContactBookReader&) = delete;
    ContactBookReader& operator=(const ContactBookReader&) = delete;

    // UI thread. Reads the list of `account` for `key` on the worker; `show` runs later on the UI
    // thread with it (first with its head, for a large book), unless Read or Cancel was called
    // again before the result arrived.
    void Read(std::u16string account, std::u16string key, Show show);
    // UI thread. The result of the request out (if any) is not wanted any more.
    void Cancel();
    // UI thread. A list nobody shows any more: the worker frees it, in turn with the reads.
    void Release(std::vector<CTvkDataContact> list);

  private:
    // The reader's connection, opened on the worker by the first read (and again after a failed
    // open). Only jobs use it, one after the other; they share it so a read left running after the
    // reader went still has it.
    struct Connection;
    void Deliver(std::vector<CTvkDataContact>& sorted, bool complete);

    std::shared_ptr<Connection> connection_;
    Show show_;  // what the newest request does with its result (UI thread only)
    Worker worker_;
    Worker::Lane reads_{worker_};  // after the worker: a lane must not outlive it
};

}  // namespace tvk

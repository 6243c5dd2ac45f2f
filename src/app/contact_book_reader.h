#pragma once
// ContactBookReader: reads the contacts list (the whole book or a search result, sorted) on a
// worker thread with a read-only connection of its own, and hands the result to the UI thread
// through the MessageLoop. Reading and sorting 100,000 contacts takes a few hundred ms; on the UI
// thread that held the window still on every tab click and every keystroke of the search box.
//
// Every request has a generation number: a newer request supersedes the older ones, so a late
// result of an earlier load or keystroke never reaches the list. A request the worker has not
// started yet is replaced outright, and a superseded read is not sorted.
//
// The whole book (an empty key) of more than a screenful comes in two parts read in one read
// transaction: first its first kHeadRows contacts in list order (a query that returns only
// those), then the whole list, so the page shows its first screen long before the rest is read.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    // reader never blocks its writes). The worker starts with the first request.
    ContactBookReader(MessageLoop& loop, std::u16string userDbPath);
    // Waits for a read in progress; results not yet shown are dropped.
    ~ContactBookReader();
    ContactBookReader(const ContactBookReader&) = delete;
    ContactBookReader& operator=(const ContactBookReader&) = delete;

    // UI thread. Reads the list of `account` for `key` on the worker; `show` runs later on the UI
    // thread with it (first with its head, for a large book), unless Read or Cancel was called
    // again before the result arrived.
    void Read(std::u16string account, std::u16string key, Show show);
    // UI thread. The result of the request out (if any) is not wanted any more.
    void Cancel();
    // A list nobody shows any more: the worker frees it when it has no read to do.
    void Release(std::vector<CTvkDataContact> list);

  private:
    struct Request {
        int generation = 0;
        std::u16string account, key;
    };
    void Work();
    void Post(int generation, std::vector<CTvkDataContact> sorted, bool complete);
    void Deliver(int generation, std::shared_ptr<std::vector<CTvkDataContact>> sorted, bool complete);

    MessageLoop& loop_;
    const std::u16string path_;

    // UI thread only.
    int generation_ = 0;  // the newest request
    Show show_;           // what the newest request does with its result
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::atomic<int> newest_{0};  // generation_, for the worker to skip superseded work
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Request> next_;  // not started yet; a newer request replaces it
    std::vector<std::vector<CTvkDataContact>> released_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tvk

#include "app/contact_book_reader.h"

#include "app/contact_book.h"
#include "common/message_loop.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk {
namespace {

std::vector<CTvkDataContact> ReadUnsorted(ContactsTable& contacts, const std::u16string& key) {
    return key.empty() ? contacts.List() : contacts.Search(key);
}

}  // namespace

std::vector<CTvkDataContact> ReadContactBook(ContactsTable& contacts, const std::u16string& key) {
    std::vector<CTvkDataContact> list = ReadUnsorted(contacts, key);
    SortContactBook(list);
    return list;
}

ContactBookReader::ContactBookReader(MessageLoop& loop, std::u16string userDbPath)
    : loop_(loop), path_(std::move(userDbPath)) {}

ContactBookReader::~ContactBookReader() {
    *alive_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable())
        worker_.join();
}

void ContactBookReader::Read(std::u16string account, std::u16string key, Show show) {
    const int generation = ++generation_;
    newest_ = generation;
    show_ = std::move(show);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = Request{generation, std::move(account), std::move(key)};
    }
    wake_.notify_one();
    if (!worker_.joinable())
        worker_ = std::thread([this] { Work(); });
}

void ContactBookReader::Cancel() {
    newest_ = ++generation_;
    show_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    next_.reset();
}

void ContactBookReader::Release(std::vector<CTvkDataContact> list) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_.push_back(std::move(list));
    }
    wake_.notify_one();
    if (!worker_.joinable())
        worker_ = std::thread([this] { Work(); });
}

void ContactBookReader::Work() {
    // The connection lives and dies on this thread; it opens with the first request (and again
    // after a failed open, so a database that could not be read is tried anew on the next one).
    UserDatabase db;
    ContactsTable contacts(db);
    for (;;) {
        Request request;
        std::vector<std::vector<CTvkDataContact>> released;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_ || !released_.empty(); });
            if (stopping_)
                return;
            if (!next_) {
                released.swap(released_);
                lock.unlock();
                released.clear();  // freed here, outside the lock
                continue;
            }
            request = std::move(*next_);
            next_.reset();
        }
        if (!db.IsOpen())
            db.OpenToRead(path_);
        db.SetAccount(request.account);
        // The head and the whole list are read from one snapshot of the book, so the head is
        // the whole list's beginning even when the hub writes meanwhile.
        const bool snapshot = request.key.empty() && db.BeginTransaction();
        if (snapshot) {
            std::vector<CTvkDataContact> head = contacts.FirstByNameIndex(kHeadRows);
            // A smaller book is read whole at once.
            if (head.size() == static_cast<size_t>(kHeadRows) && newest_ == request.generation)
                Post(request.generation, std::move(head), false);
        }
        std::vector<CTvkDataContact> list = ReadUnsorted(contacts, request.key);
        if (snapshot)
            db.EndTransaction(true);
        // A newer request came while reading: its own read follows, this one is not worth sorting.
        if (newest_ != request.generation)
            continue;
        SortContactBook(list);
        Post(request.generation, std::move(list), true);
    }
}

void ContactBookReader::Post(int generation, std::vector<CTvkDataContact> sorted, bool complete) {
    loop_.post([this, alive = alive_, generation, complete,
                list = std::make_shared<std::vector<CTvkDataContact>>(std::move(sorted))] {
        if (*alive)
            Deliver(generation, list, complete);
    });
}

void ContactBookReader::Deliver(int generation, std::shared_ptr<std::vector<CTvkDataContact>> sorted,
                                bool complete) {
    if (generation != generation_ || !show_)
        return;
    if (!complete) {
        const Show show = show_;  // what it does may replace show_
        show(std::move(*sorted), false);
        return;
    }
    Show show = std::move(show_);
    show_ = nullptr;
    show(std::move(*sorted), true);
}

}  // namespace tvk

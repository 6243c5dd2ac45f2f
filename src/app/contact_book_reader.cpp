#include "app/contact_book_reader.h"

#include <utility>

#include "app/contact_book.h"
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

struct ContactBookReader::Connection {
    explicit Connection(std::u16string p) : path(std::move(p)) {}
    const std::u16string path;
    UserDatabase db;
    ContactsTable contacts{db};
};

ContactBookReader::ContactBookReader(MessageLoop& loop, std::u16string userDbPath)
    : connection_(std::make_shared<Connection>(std::move(userDbPath))), worker_(loop, "contact-book") {}

ContactBookReader::~ContactBookReader() = default;

void ContactBookReader::Read(std::u16string account, std::u16string key, Show show) {
    show_ = std::move(show);
    // The job owns what it uses; only what it hands back (run on the UI thread while the request
    // is the lane's newest) comes back to this reader.
    reads_.Ask([this, connection = connection_, account = std::move(account),
                key = std::move(key)](const JobContext& job) {
        auto hand = [this, &job](std::vector<CTvkDataContact> list, bool complete) {
            job.Deliver(
                [this, complete, list = std::make_shared<std::vector<CTvkDataContact>>(std::move(list))] {
                    Deliver(*list, complete);
                });
        };
        UserDatabase& db = connection->db;
        if (!db.IsOpen())
            db.OpenToRead(connection->path);
        db.SetAccount(account);
        // The head and the whole list are read from one snapshot of the book, so the head is
        // the whole list's beginning even when the hub writes meanwhile.
        const bool snapshot = key.empty() && db.BeginTransaction();
        if (snapshot) {
            std::vector<CTvkDataContact> head = connection->contacts.FirstByNameIndex(kHeadRows);
            // A smaller book is read whole at once.
            if (head.size() == static_cast<size_t>(kHeadRows) && !job.Stopping())
                hand(std::move(head), false);
        }
        std::vector<CTvkDataContact> list;
        if (!job.Stopping())
            list = ReadUnsorted(connection->contacts, key);
        if (snapshot)
            db.EndTransaction(true);
        // A newer request came while reading: its own read follows, this one is not worth sorting.
        if (job.Stopping())
            return;
        SortContactBook(list);
        hand(std::move(list), true);
    });
}

void ContactBookReader::Cancel() {
    show_ = nullptr;
    reads_.Cancel();
}

void ContactBookReader::Release(std::vector<CTvkDataContact> list) {
    worker_.Run(
        [list = std::move(list)](const JobContext&) mutable { std::vector<CTvkDataContact>().swap(list); });
}

void ContactBookReader::Deliver(std::vector<CTvkDataContact>& sorted, bool complete) {
    if (!show_)
        return;
    if (!complete) {
        const Show show = show_;  // what it does may replace show_
        show(std::move(sorted), false);
        return;
    }
    Show show = std::move(show_);
    show_ = nullptr;
    show(std::move(sorted), true);
}

}  // namespace tvk

#include "app/call_log_reader.h"

#include <utility>

#include "app/contact_names.h"
#include "data/call_log_table.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk {

struct CallLogReader::Connection {
    explicit Connection(std::u16string p) : path(std::move(p)) {}
    const std::u16string path;
    UserDatabase db;
    CallLogTable log{db};
    ContactsTable contacts{db};
};

CallLogReader::CallLogReader(MessageLoop& loop, std::u16string userDbPath)
    : connection_(std::make_shared<Connection>(std::move(userDbPath))), worker_(loop, "call-log") {}

CallLogReader::~CallLogReader() = default;

void CallLogReader::Read(std::u16string account, std::optional<DayRange> day, Show show) {
    show_ = std::move(show);
    // The job owns what it uses; only what it hands back (run on the UI thread while the request
    // is the lane's newest) comes back to this reader.
    reads_.Ask([this, connection = connection_, account = std::move(account),
                day = std::move(day)](const JobContext& job) {
        auto hand = [this, &job](std::vector<CTvkDataCallLog> rows, bool complete) {
            job.Deliver(
                [this, complete, rows = std::make_shared<std::vector<CTvkDataCallLog>>(std::move(rows))] {
                    Deliver(*rows, complete);
                });
        };
        UserDatabase& db = connection->db;
        if (!db.IsOpen())
            db.OpenToRead(connection->path);
        db.SetAccount(account);
        // The names, the newest calls and the whole log are read from one snapshot, so the newest
        // calls are the whole log's beginning even when the hub writes meanwhile.
        const bool snapshot = db.BeginTransaction();
        const ContactNames names(connection->contacts);
        if (!day) {
            std::vector<CTvkDataCallLog> head = connection->log.FirstOfList(kHeadRows);
            // A shorter log is read whole at once.
            if (head.size() == static_cast<size_t>(kHeadRows) && !job.Stopping()) {
                names.PutOn(head);
                hand(std::move(head), false);
            }
        }
        std::vector<CTvkDataCallLog> rows;
        if (!job.Stopping())
            rows = day ? connection->log.ByDates(day->from, day->to) : connection->log.List();
        if (snapshot)
            db.EndTransaction(true);
        // A newer request came while reading: its own read follows.
        if (job.Stopping())
            return;
        names.PutOn(rows);
        hand(std::move(rows), true);
    });
}

void CallLogReader::Cancel() {
    show_ = nullptr;
    reads_.Cancel();
}

void CallLogReader::Release(std::vector<CTvkDataCallLog> rows) {
    worker_.Run(
        [rows = std::move(rows)](const JobContext&) mutable { std::vector<CTvkDataCallLog>().swap(rows); });
}

void CallLogReader::Deliver(std::vector<CTvkDataCallLog>& rows, bool complete) {
    if (!show_)
        return;
    if (!complete) {
        const Show show = show_;  // what it does may replace show_
        show(std::move(rows), false);
        return;
    }
    Show show = std::move(show_);
    show_ = nullptr;
    show(std::move(rows), true);
}

}  // namespace tvk

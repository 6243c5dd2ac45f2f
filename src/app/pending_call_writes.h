#pragma once
// Call-log rows and recording links that the database did not take when they came (another
// program held it past the busy wait, or the disk was full). They are kept in the order they
// came and written in that order once the database takes writes again, so no call is lost and
// a recording is never linked before its row exists.
//
// A kept row is known by a ticket, a negative number that stands for its id until it is
// written: a call window bound to the row keeps the ticket, and Resolve() gives the row's id
// once it is there. UI thread only, like the database.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "data/call_log_table.h"
#include "data/user_database.h"

namespace tvk {

class PendingCallWrites {
  public:
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }

    // Keeps a row that could not be inserted for `user`; returns its ticket.
    int KeepRow(CTvkDataCallLog row, std::u16string user);
    // Keeps the link of a recording (its base name and full path) to the row `id`, an id or a
    // ticket.
    void KeepRecording(int id, std::u16string recordid, std::u16string path, std::u16string user);
    // The row id `id` stands for: a written ticket's row; an id, or a ticket not written yet,
    // as it is.
    int Resolve(int id) const;

    struct Flushed {
        int rows = 0;                            // call-log rows written
        std::vector<std::u16string> recordings;  // paths of the recordings now filed
        bool all = false;                        // nothing is kept any more
    };
    // Writes the kept entries in order while the database takes them and stops at the first it
    // refuses (that one and the rest stay kept). `db` is the connection of `log`.
    Flushed Flush(CallLogTable& log, const UserDatabase& db);

    // One line per kept entry, for the log.
    std::vector<std::string> Describe() const;

  private:
    struct Entry {
        bool isRow = true;
        CTvkDataCallLog row;  // a row, or id and recordid of a link
        int ticket = 0;       // of a row
        std::u16string path;  // of a link
        std::u16string user;
    };
    std::deque<Entry> entries_;
    std::map<int, int> written_;  // ticket -> row id, for windows that still hold a ticket
    int nextTicket_ = -1;
};

}  // namespace tvk

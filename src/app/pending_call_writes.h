#pragma once
// Call-log rows, recording links and call outcomes that the database did not take when they came
// (another program held it past the busy wait, or the disk was full), each with the event that
// goes with it. They are kept in the order they came and written in that order once the database
// takes writes again, an entry and its event in one transaction, so no call is lost, a recording
// is never linked before its row exists, and the event log never misses a call the log has.
//
// A kept row is known by a ticket, a negative number that stands for its id until it is
// written: a call window bound to the row keeps the ticket, and Resolve() gives the row's id
// once it is there. UI thread only, like the database.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/call_events.h"
#include "data/call_log_table.h"
#include "data/user_database.h"
#include "events/event_log.h"

namespace tvk {

class PendingCallWrites {
  public:
    bool Empty() const { return entries_.empty(); }
    size_t Size() const { return entries_.size(); }

    // Keeps a row that could not be inserted for `user`, with its outcome when it is known
    // already and its event; returns its ticket.
    int KeepRow(CTvkDataCallLog row, std::u16string user, std::optional<CallOutcome> outcome = {},
                CallEvent event = {});
    // Keeps an event of no row (it waits behind the kept entries, so events stay in order).
    void KeepEvent(CallEvent event, std::u16string user);
    // Keeps the outcome of the call of row `id` (an id or a ticket) and its event.
    void KeepOutcome(int id, CallOutcome outcome, CallEvent event, std::u16string user);
    // Keeps the link of a recording (its base name and full path) to the row `id`, an id or a
    // ticket, with the recording's event (handed back in Flushed once the link is written).
    void KeepRecording(int id, std::u16string recordid, std::u16string path, std::u16string user,
                       CallEvent filed = {});
    // The row id `id` stands for: a written ticket's row; an id, or a ticket not written yet,
    // as it is.
    int Resolve(int id) const;

    struct Flushed {
        int rows = 0;    // call-log rows written
        int events = 0;  // events written with them
        struct Recording {
            std::u16string path;
            CallEvent filed;
        };
        std::vector<Recording> recordings;  // the recordings now filed
        bool all = false;                   // nothing is kept any more
    };
    // Writes the kept entries in order while the database takes them and stops at the first it
    // refuses (that one and the rest stay kept). `db` is the connection of `log`.
    Flushed Flush(CallLogTable& log, UserDatabase& db, EventLog& events);

    // One line per kept entry, for the log.
    std::vector<std::string> Describe() const;

  private:
    enum class Kind { kRow, kLink, kOutcome, kEvent };
    struct Entry {
        Kind kind = Kind::kRow;
        CTvkDataCallLog row;  // a row, or id and recordid of a link, or the id of an outcome
        int ticket = 0;       // of a row
        std::u16string path;  // of a link
        std::u16string user;
        std::optional<CallOutcome> outcome;  // of a row whose call is over already, or of an outcome
        CallEvent event;                     // written with the entry when its type is set
    };
    bool Write(Entry& e, CallLogTable& log, UserDatabase& db, EventLog& events, Flushed& done);
    std::deque<Entry> entries_;
    std::map<int, int> written_;  // ticket -> row id, for windows that still hold a ticket
    int nextTicket_ = -1;
};

}  // namespace tvk

#pragma once
// EventLog: the numbered event log, a table of the user database (table_event). It lives in the
// same database as the call log on purpose: the hub writes a call-log row (or a call's outcome)
// and its event in one transaction, so a crash never leaves a call logged without its event or
// an event for a call the log does not have. A second database would need a two-phase write.
//
// Ids come from an AUTOINCREMENT key: they only grow, and an id trimmed away is never given out
// again, so a client that remembers the last id it saw can always tell whether it missed some.
//
// The log is bounded (by age and by count); Trim() deletes a bounded batch of the oldest events
// per call, so the hub trims a long backlog over several turns of its loop without holding the
// UI thread. One connection: the program's, on the UI thread; readers on other threads open
// their own (EventReader).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "events/event.h"

namespace tvk {

class CFileConfig;
class UserDatabase;

struct EventLogLimits {
    int keepDays = 30;
    int keepCount = 100000;
};
// [events] keep_days= and keep_count= of the INI; missing, unreadable or non-positive values
// keep the defaults.
EventLogLimits LoadEventLogLimits(const CFileConfig& config);

class EventLog {
  public:
    explicit EventLog(UserDatabase& db) : db_(db) {}

    // Creates table_event in a database that has none (every database given out before the log
    // existed). True when the table is there.
    bool EnsureTable();

    // Appends an event at `now`; inside the caller's transaction when one is open. Returns the
    // new id, 0 when the write failed (the caller's transaction should then roll back).
    int64_t Append(std::string_view type, std::string_view account, std::string_view callId,
                   std::string_view payload, std::time_t now);

    // Events with an id above `after`, oldest first, at most `limit`.
    std::vector<Event> After(int64_t after, int limit);
    // The newest id (0 when the log is empty and never had events), and the oldest kept.
    int64_t LastId();
    int64_t OldestId();

    // Deletes up to `batch` events that are older than the limits allow (older than keepDays,
    // or beyond the newest keepCount). Returns how many it deleted; a return of `batch` means
    // more may be due.
    int Trim(const EventLogLimits& limits, std::time_t now, int batch);

  private:
    UserDatabase& db_;
};

}  // namespace tvk

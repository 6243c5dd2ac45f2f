/*
 * Builds the row writes of a call list: both requests copy the path, row, number column and number
 * from the entry, and both pass their code through `CodeAfter`, so a do-not-call row never loses
 * its code.
 */
#include "app/list_outcome.h"

#include "app/call_outcome.h"

namespace tvk {

int CodeAfter(int current, int chosen) {
    // Example: a row at kDoNotCall given any chosen outcome stays at kDoNotCall; every other row
    // takes the chosen code.
    return current == kDoNotCall ? kDoNotCall : chosen;
}

MarkRequest AttemptRequest(const std::string& path, int numberColumn, const TempContact& entry,
                           std::time_t now) {
    MarkRequest r;
    r.path = path;
    r.row = entry.row;
    r.numberColumn = numberColumn;
    r.number = entry.number;
    // A not-contacted row becomes contacted; any other status is kept.
    r.code = CodeAfter(entry.status, entry.status == kNotContacted ? kContacted : entry.status);
    r.attempts = entry.attempts + 1;
    r.lastAttempt = now;
    return r;
}

MarkRequest OutcomeRequest(const std::string& path, int numberColumn, const TempContact& entry, int code,
                           const std::u16string& remark, std::time_t now, bool countAttempt) {
    MarkRequest r;
    r.path = path;
    r.row = entry.row;
    r.numberColumn = numberColumn;
    r.number = entry.number;
    r.code = CodeAfter(entry.status, code);
    r.text = remark;
    // Without `countAttempt` the attempt count and time keep `MarkRequest`'s defaults.
    if (countAttempt) {
        r.attempts = entry.attempts + 1;
        r.lastAttempt = now;
    }
    return r;
}

}  // namespace tvk

#pragma once
// What a call from a call list writes into its row: the attempt when the call starts (status 1,
// one more attempt in CX, its time in CY) and the outcome the user then chooses (its code in CV,
// the remark in CW). A row marked do-not-call (4) keeps its 4 whatever outcome comes later: only
// the user takes a number off the do-not-call list.
#include <ctime>
#include <string>

#include "app/call_list.h"

namespace tvk {

// The attempt of a call just started from the list.
MarkRequest AttemptRequest(const std::string& path, int numberColumn, const TempContact& entry,
                           std::time_t now);
// The outcome chosen for `entry`; `countAttempt` also counts the call (the command line records
// a call and its outcome at once).
MarkRequest OutcomeRequest(const std::string& path, int numberColumn, const TempContact& entry, int code,
                           const std::u16string& remark, std::time_t now, bool countAttempt = true);
// The code an outcome leaves in a row whose code is `current`.
int CodeAfter(int current, int chosen);

}  // namespace tvk

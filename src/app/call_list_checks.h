#pragma once
// What a call list is checked against when it loads, read off the UI thread: the account's
// do-not-call list and the callbacks agreed (notes with a reminder on a number). The rows a
// workbook marks do-not-call (4) join that list in the same turn, so the numbers they share with
// other rows of the list count as do-not-call at once. A CallListDatabase keeps a connection of
// its own to the user database and is used on one worker thread only; the hub's connection stays
// the UI thread's.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/dial_plan.h"
#include "data/do_not_call_table.h"
#include "data/records.h"
#include "data/user_database.h"

namespace tvk {

// The user database and the account whose lists a call list is checked against.
struct CallListDatabaseRef {
    std::u16string path;
    std::u16string account;
};

struct CallListChecks {
    DoNotCallSet doNotCall;
    DialPlan::Callbacks callbacks;
};

// The reminder times of notes by the NumberKey of their numbers (the latest of a number's).
DialPlan::Callbacks CallbacksOf(const std::vector<CTvkDataNote>& notes);

class CallListDatabase {
  public:
    explicit CallListDatabase(std::u16string path) : path_(std::move(path)) {}

    // Puts `numbers` (rows marked 4) on the account's do-not-call list in one transaction (those
    // already there keep their first entry). False when the database could not be written.
    bool AddListRows(const std::u16string& account, const std::vector<std::u16string>& numbers,
                     std::time_t when);
    // The account's do-not-call list and callbacks; nothing when the database cannot be read.
    std::optional<CallListChecks> Read(const std::u16string& account);

  private:
    bool Ready(const std::u16string& account);

    const std::u16string path_;
    UserDatabase db_;
};

}  // namespace tvk

#pragma once
// CallLogTable: the statements on table_log, the call log. Each row read carries whether the
// current account has a note of that call; which rows each statement sees is the account scope's
// (account_scope.h).
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;

// How a call ended: whether it was answered and how long the talk lasted. Calls logged before
// outcomes were recorded, and calls still going on, have none (known is false).
struct CallOutcome {
    bool known = false;
    bool answered = false;
    int talkSeconds = 0;
};

class CallLogTable {
  public:
    explicit CallLogTable(UserDatabase& db) : db_(db) {}

    // ---- reading: newest first ----
    // The call-log list: the account's calls and the unowned ones.
    std::vector<CTvkDataCallLog> List();
    // The first `limit` rows of List(): the newest calls, the first screen of a long log.
    std::vector<CTvkDataCallLog> FirstOfList(int limit);
    // Every call from `from` to `to` (texts in the form of logtime, compared as texts).
    std::vector<CTvkDataCallLog> ByDates(const std::u16string& from, const std::u16string& to);
    std::vector<CTvkDataCallLog> ByNumber(const std::u16string& number);
    // The account's newest call, or a record with id 0.
    CTvkDataCallLog LatestOfAccount();
    // The call `id`, or a record with id 0.
    CTvkDataCallLog ById(int id);
    // The highest row id of calls with `number`, of all calls for an empty number; 0 when none.
    int HighestId(const std::u16string& number);

    // ---- writing: true when the statement succeeded ----
    // Inserts the row for the current account.
    bool Add(const CTvkDataCallLog& call);
    // The same insert with the owner given (a row kept while the database took no writes is
    // written later for the account it belonged to).
    bool AddFor(const CTvkDataCallLog& call, const std::u16string& user);
    // Sets the recordid of the row `call.id` when it is the current account's row.
    bool SetRecording(const CTvkDataCallLog& call);
    bool SetRecordingFor(const CTvkDataCallLog& call, const std::u16string& user);
    bool Delete(int id);
    // Records how the call of row `id` ended, whoever's row it is (a call's own row). True when
    // the statement succeeded; LastChanges() tells whether the row was there.
    bool SetOutcome(int id, bool answered, int talkSeconds);
    CallOutcome OutcomeOf(int id);

    // ---- recordings that no row names (a crash while recording) ----
    // Every recordid the call log holds.
    std::vector<std::u16string> RecordIds();
    // The id of the newest call with `phone` at or before `logtime` (as text, the form of the
    // log) that has no recording; 0 when there is none. Every account's rows count.
    int UnrecordedAtOrBefore(const std::u16string& phone, const std::u16string& logtime);
    // Sets `recordid` of the row `id`, whoever's row it is; true when that row changed.
    bool LinkRecording(int id, const std::u16string& recordid);

  private:
    UserDatabase& db_;
};

}  // namespace tvk

#pragma once
// DialPlan: which entry of a call list "dial next" offers, worked out from the workbook's own
// columns (the outcome in CV, the attempts in CX, the last attempt in CY), so that a list resumes
// where it was after a restart or on another computer.
//
// An entry is due when its number is dialable, not on the do-not-call list, not a later copy of
// a number the list already has (numbers compared by NumberKey), and its outcome allows another
// call now: not yet called; no answer or busy once the retry delay has passed since the last
// attempt and attempts are left; "contact again" or "call back" once the delay has passed, or at
// the callback's agreed time when a note's reminder gives one. Overdue callbacks come first (the
// earliest first), then the due entries in list order. Calling hours are the caller's check.
//
// The plan is built once per list (a pass over the entries) and kept up to date one entry at a
// time, so choosing the next entry takes a few set operations however long the list is.
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/call_list.h"

namespace tvk {

struct DialRules {
    int retryDelaySeconds = 30 * 60;
    int maxAttempts = 3;
};

// Where an entry stands.
enum class EntryState {
    kDue,           // "dial next" may offer it now
    kLater,         // due again later (retry delay or callback time)
    kClosed,        // its outcome ends it (reached, wrong number, done ...)
    kAttemptsUsed,  // no answer or busy as many times as allowed
    kDuplicate,     // a later copy of a number the list already has
    kInvalid,       // no dialable number (a heading row's "电话")
    kDoNotCall,     // on the do-not-call list or marked do-not-call (4)
};

// The list's funnel, as the progress line and --summary show it.
struct Funnel {
    size_t total = 0;       // entries (rows with a number)
    size_t due = 0;         // due now
    size_t dialled = 0;     // called at least once (an attempt or an outcome)
    size_t reached = 0;     // someone answered (the outcome says so)
    size_t interested = 0;  // outcome "有意向"
    size_t done = 0;        // nothing more to do: closed, or out of attempts
    size_t doNotCall = 0;
    size_t duplicates = 0;
    size_t invalid = 0;
};

class DialPlan {
  public:
    // Whether a number's key is on the do-not-call list.
    using DoNotCallCheck = std::function<bool(const std::u16string& number)>;
    // The agreed callback times, by the NumberKey of the number.
    using Callbacks = std::unordered_map<std::u16string, std::time_t>;

    DialPlan() = default;
    DialPlan(const std::vector<TempContact>& entries, DialRules rules, const DoNotCallCheck& doNotCall,
             const Callbacks& callbacks = {});

    // The entry "dial next" offers at `now`, by its index in the entries; nothing when none is
    // due. Entries whose time came since the last call join the due ones here.
    std::optional<size_t> NextDue(std::time_t now);
    // When the next entry becomes due after `now` (for "nothing is due until 14:30").
    std::optional<std::time_t> NextTime() const;

    // An entry's row changed (an outcome, an attempt): its new status, attempts and last attempt.
    void Update(size_t index, int status, int attempts, std::time_t lastAttempt);
    // An entry's number went on the do-not-call list (or came off it: `on` false).
    void SetDoNotCall(size_t index, bool on);
    // A callback was agreed for an entry at `at` (0: none).
    void SetCallback(size_t index, std::time_t at);

    EntryState StateOf(size_t index, std::time_t now) const;
    // The first entry with the same number as a duplicate (itself for any other entry).
    size_t FirstOf(size_t index) const { return rows_[index].first; }
    const std::u16string& Key(size_t index) const { return rows_[index].key; }
    Funnel Count(std::time_t now);
    size_t Size() const { return rows_.size(); }

  private:
    struct Row {
        std::u16string key;
        size_t first = 0;
        bool invalid = false;
        bool doNotCall = false;
        int status = 0;
        int attempts = 0;
        std::time_t last = 0;
        std::time_t callbackAt = 0;
    };
    // When the row is due: 0 now, a time, or never (nothing).
    std::optional<std::time_t> DueAt(const Row& row) const;
    EntryState Settled(const Row& row) const;
    void Place(size_t index);
    void Unplace(size_t index);
    void Promote(std::time_t now);

    DialRules rules_;
    std::vector<Row> rows_;
    std::set<size_t> ready_;                              // due now, in list order
    std::set<std::pair<std::time_t, size_t>> waiting_;    // due at a time (retries)
    std::set<std::pair<std::time_t, size_t>> callbacks_;  // agreed callbacks, by time
    enum class Where { kNowhere, kReady, kWaiting, kCallback };
    struct Place_ {
        Where where = Where::kNowhere;
        std::time_t at = 0;
    };
    std::vector<Place_> placed_;  // which set each row is in, under which time
};

}  // namespace tvk

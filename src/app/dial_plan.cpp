/*
 * Keeps one Row per entry and puts each row in at most one of three ordered sets: ready_ holds
 * rows due now by index, waiting_ holds retries by due time, and callbacks_ holds agreed callbacks
 * by time. placed_ records which set a row is in and under which time, so it can be erased by its
 * exact key. Every change goes Unplace, then edit the row, then Place, which keeps the sets and
 * placed_ in step. Rows that are never due sit nowhere, and Settled tells why.
 */
#include "app/dial_plan.h"

#include "app/call_outcome.h"
#include "common/number_key.h"

namespace tvk {

DialPlan::DialPlan(const std::vector<TempContact>& entries, DialRules rules, const DoNotCallCheck& doNotCall,
                   const Callbacks& callbacks)
    : rules_(rules), rows_(entries.size()), placed_(entries.size()) {
    // Maps each key to the index of its first row. try_emplace keeps the stored index for a
    // repeat, so a later copy points back: with rows 0 and 3 sharing a key, row 3 gets first 0.
    std::unordered_map<std::u16string, size_t> firstOfKey;
    firstOfKey.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TempContact& e = entries[i];
        Row& r = rows_[i];
        r.key = NumberKey(e.number);
        r.invalid = !IsDialableKey(r.key);
        // Undialable rows never enter the map, so two of them are never duplicates of each other;
        // each is its own first.
        r.first = r.invalid ? i : firstOfKey.try_emplace(r.key, i).first->second;
        // The check runs only for dialable numbers, and an empty function counts as not on the
        // list.
        r.doNotCall = !r.invalid && doNotCall && doNotCall(e.number);
        r.status = e.status;
        r.attempts = e.attempts;
        r.last = e.lastAttempt;
        if (auto cb = callbacks.find(r.key); cb != callbacks.end())
            r.callbackAt = cb->second;
        // Place needs only this row, which is already filled, so it can run before later rows are
        // read.
        Place(i);
    }
}

std::optional<std::time_t> DialPlan::DueAt(const Row& row) const {
    if (row.invalid || row.doNotCall || row.status == kDoNotCall)
        return std::nullopt;
    // The index comes from the row's address, so `row` must be an element of rows_.
    if (&row - rows_.data() != static_cast<std::ptrdiff_t>(row.first))
        return std::nullopt;  // a duplicate
    // For example, last 1000 with a 1800-second delay gives 2800.
    const std::time_t later = row.last + rules_.retryDelaySeconds;
    switch (InfoOf(row.status).after) {
        case AfterOutcome::kDueNow:
            // The attempt limit holds only for due-now and retry-later outcomes. With maxAttempts
            // 3 and 3 attempts, the row is never due again.
            if (row.attempts >= rules_.maxAttempts)
                return std::nullopt;
            return 0;
        case AfterOutcome::kRetryLater:
            if (row.attempts >= rules_.maxAttempts)
                return std::nullopt;
            return later;
        case AfterOutcome::kAgainLater:
            // An agreed callback time replaces the retry delay, and 0 means no callback; this
            // branch has no attempt limit.
            return row.callbackAt != 0 ? row.callbackAt : later;
        case AfterOutcome::kClosed:
            break;
    }
    return std::nullopt;
}

// Runs the checks in DueAt's order, so a do-not-call copy reports kDoNotCall rather than
// kDuplicate. StateOf calls it only for rows placed nowhere.
EntryState DialPlan::Settled(const Row& row) const {
    if (row.invalid)
        return EntryState::kInvalid;
    if (row.doNotCall || row.status == kDoNotCall)
        return EntryState::kDoNotCall;
    if (&row - rows_.data() != static_cast<std::ptrdiff_t>(row.first))
        return EntryState::kDuplicate;
    const AfterOutcome after = InfoOf(row.status).after;
    if ((after == AfterOutcome::kDueNow || after == AfterOutcome::kRetryLater) &&
        row.attempts >= rules_.maxAttempts)
        return EntryState::kAttemptsUsed;
    return EntryState::kClosed;
}

// Callers must Unplace first, or the row could end up in two sets.
void DialPlan::Place(size_t index) {
    const Row& r = rows_[index];
    const std::optional<std::time_t> due = DueAt(r);
    Place_& p = placed_[index];
    if (!due) {
        p = {Where::kNowhere, 0};
    } else if (InfoOf(r.status).after == AfterOutcome::kAgainLater && r.callbackAt != 0) {
        p = {Where::kCallback, *due};
        callbacks_.emplace(*due, index);
    } else if (*due == 0) {
        p = {Where::kReady, 0};
        ready_.insert(index);
    } else {
        p = {Where::kWaiting, *due};
        waiting_.emplace(*due, index);
    }
}

// Erases by the (time, index) pair stored at placing, which is why placed_ keeps the time.
void DialPlan::Unplace(size_t index) {
    Place_& p = placed_[index];
    switch (p.where) {
        case Where::kReady:
            ready_.erase(index);
            break;
        case Where::kWaiting:
            waiting_.erase({p.at, index});
            break;
        case Where::kCallback:
            callbacks_.erase({p.at, index});
            break;
        case Where::kNowhere:
            break;
    }
    p = {Where::kNowhere, 0};
}

// Moves waiting rows whose time is at or before now into ready_. Ready rows are ordered by index,
// so a promoted row takes its list position. Callbacks are never moved.
void DialPlan::Promote(std::time_t now) {
    while (!waiting_.empty() && waiting_.begin()->first <= now) {
        const size_t index = waiting_.begin()->second;
        waiting_.erase(waiting_.begin());
        placed_[index] = {Where::kReady, 0};
        ready_.insert(index);
    }
}

// An overdue callback (the earliest first) goes before any ready row. The row stays in its set, so
// it is offered again until an update moves it.
std::optional<size_t> DialPlan::NextDue(std::time_t now) {
    Promote(now);
    if (!callbacks_.empty() && callbacks_.begin()->first <= now)
        return callbacks_.begin()->second;
    if (!ready_.empty())
        return *ready_.begin();
    return std::nullopt;
}

// Not compared with now: it can be a time already passed, such as an overdue callback or a retry
// not yet promoted.
std::optional<std::time_t> DialPlan::NextTime() const {
    std::optional<std::time_t> t;
    if (!waiting_.empty())
        t = waiting_.begin()->first;
    if (!callbacks_.empty() && (!t || callbacks_.begin()->first < *t))
        t = callbacks_.begin()->first;
    return t;
}

void DialPlan::Update(size_t index, int status, int attempts, std::time_t lastAttempt) {
    Unplace(index);
    Row& r = rows_[index];
    r.status = status;
    r.attempts = attempts;
    r.last = lastAttempt;
    Place(index);
}

void DialPlan::SetDoNotCall(size_t index, bool on) {
    Unplace(index);
    // A row without a dialable number cannot be marked do-not-call.
    rows_[index].doNotCall = on && !rows_[index].invalid;
    Place(index);
}

void DialPlan::SetCallback(size_t index, std::time_t at) {
    Unplace(index);
    rows_[index].callbackAt = at;
    Place(index);
}

// Reads placed_ without promoting, so waiting and callback times are compared with now here.
EntryState DialPlan::StateOf(size_t index, std::time_t now) const {
    const Place_& p = placed_[index];
    switch (p.where) {
        case Where::kNowhere:
            return Settled(rows_[index]);
        case Where::kReady:
            return EntryState::kDue;
        case Where::kWaiting:
        case Where::kCallback:
            return p.at <= now ? EntryState::kDue : EntryState::kLater;
    }
    // Reached only if `where` holds none of the four Where values.
    return EntryState::kClosed;
}

// Promotes first so that due rows are counted as due. Rows in the later state fall in none of the
// state counts, so those counts add up to total minus the later rows.
Funnel DialPlan::Count(std::time_t now) {
    Promote(now);
    Funnel f;
    f.total = rows_.size();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        // A row marked do-not-call was not necessarily called: only its attempts say so.
        if (r.attempts > 0 || (r.status != kNotContacted && r.status != kDoNotCall))
            ++f.dialled;
        // dialled, reached and interested come from the row's own columns, apart from its state.
        if (InfoOf(r.status).reached)
            ++f.reached;
        if (r.status == kInterested)
            ++f.interested;
        switch (StateOf(i, now)) {
            case EntryState::kDue:
                ++f.due;
                break;
            case EntryState::kClosed:
            case EntryState::kAttemptsUsed:
                ++f.done;
                break;
            case EntryState::kDoNotCall:
                ++f.doNotCall;
                break;
            case EntryState::kDuplicate:
                ++f.duplicates;
                break;
            case EntryState::kInvalid:
                ++f.invalid;
                break;
            case EntryState::kLater:
                break;
        }
    }
    return f;
}

}  // namespace tvk

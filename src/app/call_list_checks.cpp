#include "app/call_list_checks.h"

#include <algorithm>

#include "app/call_list.h"
#include "common/log.h"
#include "common/number_key.h"
#include "common/text.h"
#include "data/notes_table.h"
#include "data/statement.h"

namespace tvk {
namespace {

// Off the UI thread a busy database (another program writing) is worth waiting for longer than
// the window may: the list shows once the rows are stored, and nothing is lost meanwhile.
constexpr int kWorkerBusyWaitMs = 10000;

}  // namespace

DialPlan::Callbacks CallbacksOf(const std::vector<CTvkDataNote>& notes) {
    DialPlan::Callbacks out;
    for (const CTvkDataNote& note : notes) {
        if (note.notetime.empty())
            continue;
        const auto at = ParseAttemptTime(U8(note.notetime));
        if (!at)
            continue;
        std::time_t& kept = out[NumberKey(note.phone)];
        kept = std::max(kept, *at);
    }
    return out;
}

bool CallListDatabase::Ready(const std::u16string& account) {
    if (!db_.IsOpen()) {
        if (!db_.Open(path_)) {
            spdlog::warn("Call list: the user database {} cannot be opened", U8(path_));
            return false;
        }
        db_.SetBusyWait(kWorkerBusyWaitMs);
    }
    db_.SetAccount(account);
    return true;
}

bool CallListDatabase::AddListRows(const std::u16string& account, const std::vector<std::u16string>& numbers,
                                   std::time_t when) {
    if (numbers.empty())
        return true;
    if (!Ready(account))
        return false;
    DoNotCallTable table(db_);
    // The write lock first: a transaction that begins by reading may not wait for another
    // program's write (its snapshot could be stale), so it would fail at once instead.
    bool stored = db_.Prepare("begin immediate transaction").Run();
    if (stored) {
        bool added = true;
        for (const std::u16string& n : numbers) {
            if (table.Add(n, u"", DoNotCallSource::kListRow, when) == DoNotCallTable::Added::kFailed) {
                added = false;
                break;
            }
        }
        stored = db_.EndTransaction(added);
    }
    if (!stored)
        spdlog::warn("Call list: {} rows marked 4 not put on the do-not-call list: {}", numbers.size(),
                     db_.LastError());
    return stored;
}

std::optional<CallListChecks> CallListDatabase::Read(const std::u16string& account) {
    if (!Ready(account))
        return std::nullopt;
    CallListChecks checks;
    checks.doNotCall = DoNotCallSet(DoNotCallTable(db_).List());
    checks.callbacks = CallbacksOf(NotesTable(db_).List().notes);
    return checks;
}

}  // namespace tvk

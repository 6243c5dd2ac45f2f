/*
 * Runs the call list's command-line forms. PrintList reads a workbook with ReadCallList, checks it
 * against the account's do-not-call list and the INI work settings, and prints one tab-separated
 * line per entry with its DialPlan state; with --summary it adds the funnel counts. MarkCalled
 * opens the workbook and checks that the row holds a number. It then builds a MarkRequest (status
 * 1, or an outcome request) and writes it back. For the do-not-call outcome it also adds the
 * number to the user database's list.
 */
#include "app/call_list_command.h"

#include <cstdio>
#include <ctime>

#include "app/call_list.h"
#include "app/call_list_settings.h"
#include "app/call_outcome.h"
#include "app/dial_plan.h"
#include "app/do_not_call_command.h"
#include "app/list_outcome.h"
#include "app/tab_field.h"
#include "app/user_db_file.h"
#include "common/file_config.h"
#include "common/text.h"
#include "data/do_not_call_table.h"
#include "data/user_database.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// A CFileConfig pointed at `path`, so that ReadWorkSettings can read the call_list_work section of
// the folders' INI file.
CFileConfig CFileConfigAt(const std::string& path) {
    CFileConfig ini;
    ini.SetIniPath(path);
    return ini;
}

// The state word printed as the last column of each entry line; "?" only for a value outside the
// listed enumerators.
const char* StateName(EntryState s) {
    switch (s) {
        case EntryState::kDue:
            return "due";
        case EntryState::kLater:
            return "later";
        case EntryState::kClosed:
            return "closed";
        case EntryState::kAttemptsUsed:
            return "attempts-used";
        case EntryState::kDuplicate:
            return "duplicate";
        case EntryState::kInvalid:
            return "invalid";
        case EntryState::kDoNotCall:
            return "do-not-call";
    }
    return "?";
}

// Returns 1 when the list or the do-not-call list cannot be read, or when stdout cannot be
// flushed, and 0 otherwise.
int PrintList(const AppOptions& options, const AppFolders& folders) {
    const std::string& path = *options.callList;
    CallListError error;
    int sheetRows = 0;
    auto entries = ReadCallList(path, options.callListColumns, &error, &sheetRows);
    if (!entries) {
        std::fprintf(stderr, "tovrilka-dialer: %s (%s)\n", U8(error.notice).c_str(), error.detail.c_str());
        return 1;
    }
    // The do-not-call set must exist before the plan is built, because the DialPlan predicate
    // looks numbers up in it.
    const std::optional<DoNotCallSet> doNotCall = ReadDoNotCallList(folders, U16(options.account));
    if (!doNotCall)
        return 1;
    const CallListWork work = ReadWorkSettings(CFileConfigAt(folders.ini));
    // One `now` serves every StateOf call and the summary, so the printed states and the counts
    // agree even if the clock moves while printing.
    const std::time_t now = std::time(nullptr);
    DialPlan plan(*entries, work.rules, [&](const std::u16string& n) { return doNotCall->Contains(n); });
    for (size_t i = 0; i < entries->size(); ++i) {
        const TempContact& e = (*entries)[i];
        // Rows are printed 1-based (sheet row 0 prints as 1), the same numbering that
        // --mark-called takes and turns back with shownRow - 1.
        std::printf("%d\t%s\t%s\t%s\t%d\t%s\t%d\t%s\n", e.row + 1, TabField(e.name).c_str(),
                    TabField(e.number).c_str(), TabField(e.remark).c_str(), e.status,
                    U8(StatusText(e.status)).c_str(), e.attempts, StateName(plan.StateOf(i, now)));
    }
    if (options.callListSummary) {
        const Funnel f = plan.Count(now);
        const auto next = plan.NextDue(now);
        // "numbers" is total minus duplicates and invalid: 100 entries with 5 duplicates and 3
        // invalid give 92. Hours that allow every time print as "*", the form the INI keeps.
        // next_due_row is 1-based, or "none".
        std::printf(
            "rows\t%d\nentries\t%zu\nnumbers\t%zu\nduplicates\t%zu\ninvalid\t%zu\ndo_not_call\t%zu\n"
            "total\t%zu\ndue\t%zu\ndialled\t%zu\nreached\t%zu\ninterested\t%zu\ndone\t%zu\n"
            "calling_hours\t%s\ninside_hours\t%s\nnext_due_row\t%s\n",
            sheetRows, f.total, f.total - f.duplicates - f.invalid, f.duplicates, f.invalid, f.doNotCall,
            f.total, f.due, f.dialled, f.reached, f.interested, f.done,
            work.hours.AllowsAll() ? "*" : work.hours.Text().c_str(), work.hours.Inside(now) ? "yes" : "no",
            next ? std::to_string((*entries)[*next].row + 1).c_str() : "none");
    }
    // A failed flush turns into exit code 1, so a script can tell that the output was lost.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The letter of a column as the user typed it ("B" for 1).
char Letter(int column) {
    // Column indices are 0-based: 0 gives 'A' and 1 gives 'B'.
    return static_cast<char>('A' + column);
}

// Each refusal prints a message on stderr and returns 1. It returns 0 only after the status, and
// for the do-not-call outcome the list entry too, has been written.
int MarkCalled(const AppOptions& options, const AppFolders& folders, int numberColumn) {
    const std::string& path = options.markCalled->path;
    const int shownRow = options.markCalled->row;
    auto fail = [](const std::string& why) {
        std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
        return 1;
    };
    auto book = Workbook::Open(path);
    if (!book) {
        // As the page words it, with the reason.
        return fail(U8(kMarkCannotOpen) + " (" + book.error().message + ")");
    }
    // The row must be one of the sheet: a status written below the list would mark nobody.
    if (shownRow > book->LastRow()) {
        return fail(path + " has no row " + std::to_string(shownRow) + " (its last row is " +
                    std::to_string(book->LastRow()) + ")");
    }
    // Only an entry is marked: the page lists no row without a number, so none is marked here.
    const std::u16string number = NumberInRow(*book, shownRow - 1, numberColumn);
    if (number.empty()) {
        return fail(path + ": row " + std::to_string(shownRow) + " has no number in column " +
                    Letter(numberColumn) + ", so it is no entry of the list");
    }
    // The plain mark: status code 1 with no text, no attempt count and no last-attempt time, on
    // the 0-based row.
    MarkRequest request{.path = path,
                        .row = shownRow - 1,
                        .numberColumn = numberColumn,
                        .number = number,
                        .code = 1,
                        .text = {},
                        .attempts = {},
                        .lastAttempt = {},
                        .beforeSave = {}};
    if (options.outcome) {
        // A call from the list and its outcome, as the page records it.
        const TempContact entry = EntryAt(*book, shownRow - 1, {-1, numberColumn, -1});
        // With --outcome, the entry is read with only its number column (name and remark columns
        // at -1). OutcomeRequest then replaces the whole request, using the code, the remark
        // (empty when none is given) and the current time.
        request = OutcomeRequest(path, numberColumn, entry, *options.outcome,
                                 U16(options.remark.value_or("")), std::time(nullptr));
    }
    const MarkOutcome outcome = WriteBackStatus(request);
    if (outcome.result != MarkOutcome::kDone)
        return fail(U8(outcome.notice) + " (" + outcome.detail + ")");
    // The number goes on the do-not-call list only after the workbook write succeeded. A failure
    // here still leaves the row marked, and the message says so.
    if (options.outcome == kDoNotCall) {
        UserDatabase db;
        if (!OpenUserDatabase(folders, U16(options.account), db))
            return fail("the outcome is written, but the database " + folders.userDb +
                        " cannot be opened to put the number on the do-not-call list");
        if (DoNotCallTable(db).Add(number, U16(options.remark.value_or("")), DoNotCallSource::kOutcome,
                                   std::time(nullptr)) == DoNotCallTable::Added::kFailed)
            return fail("the outcome is written, but the do-not-call list could not be written: " +
                        db.LastError());
    }
    return 0;
}

}  // namespace

// Exactly one form runs, checked in this order: --call-list, then --mark-called, then --dnc. When
// none is asked for, the result is 1.
int RunCallListCommand(const AppOptions& options, const AppFolders& folders) {
    if (options.callList)
        return PrintList(options, folders);
    if (options.markCalled)
        // The number column is B, as the import dialog offers it, unless --columns names another.
        return MarkCalled(options, folders,
                          options.callListColumns.number >= 0 ? options.callListColumns.number : 1);
    if (options.doNotCall)
        return RunDoNotCallCommand(options, folders);
    return 1;
}

}  // namespace tvk

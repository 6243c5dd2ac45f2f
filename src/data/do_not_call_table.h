#pragma once
// DoNotCallTable: the statements on table_dnc, the program's one list of numbers not to call.
// An entry is a whole number, matched by its NumberKey (every written form of the number), or a
// pattern with "*" for any digits ("400*", "95*", "138*8000"), matched against the key too. Each
// keeps the text as the user gave it, a reason, the local time it was added and where it came
// from. Entries belong to the account that added them, as contacts and notes do (account_scope.h).
//
// Nothing but the user's own removal takes an entry off: adding a number already on the list
// keeps the first entry, its reason and its source.
//
// The blocklist is this same list: an entry whose incoming calls are blocked too ("blockin").
// Not every entry blocks: most come from people who asked not to be called, and their own call
// back must still ring. Blocking a number already on the list sets the flag on its entry;
// unblocking clears it, and takes off an entry that was only ever on the list to be blocked.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tvk {

class UserDatabase;

// Where an entry came from.
enum class DoNotCallSource : int {
    kByHand = 0,
    kOutcome = 1,    // the "do not call" outcome of a call from a call list
    kListRow = 2,    // a call-list row marked 4 (blacklist) in its workbook
    kImport = 3,     // imported from a text or Excel file
    kBlocklist = 4,  // the numbers whose incoming calls are rejected
};

struct DoNotCallEntry {
    int id = 0;
    std::u16string number;  // as given: a number or a pattern
    std::u16string reason;
    std::u16string added;  // local time "2026-12-14 09:05:00"
    DoNotCallSource source = DoNotCallSource::kByHand;
    bool blocksIncoming = false;
    int blockedCalls = 0;  // incoming calls the entry has blocked
};

// The key an entry is stored and matched under: NumberKey of a number; of a pattern, the key of
// its text with every "*" kept ("0086-400*" -> "400*"). Nothing for a text with no digit.
std::optional<std::u16string> DoNotCallKey(std::u16string_view numberOrPattern);
// Whether the key of a number matches a pattern key ("*" stands for any run of characters).
bool MatchesPattern(std::u16string_view key, std::u16string_view pattern);

// The list in memory, for checking many numbers at once (a call list's import, "dial next").
class DoNotCallSet {
  public:
    DoNotCallSet() = default;
    explicit DoNotCallSet(const std::vector<DoNotCallEntry>& entries);
    bool Contains(std::u16string_view number) const;
    bool Empty() const { return keys_.empty() && patterns_.empty(); }

  private:
    std::unordered_set<std::u16string> keys_;
    std::vector<std::u16string> patterns_;
};

class DoNotCallTable {
  public:
    explicit DoNotCallTable(UserDatabase& db) : db_(db) {}

    // The account's entries, oldest first.
    std::vector<DoNotCallEntry> List();
    // Whether the account's list holds `number` (by key or by a pattern).
    bool Contains(std::u16string_view number);
    // The entry that holds `number` (the whole number's before any pattern), or nothing.
    std::optional<DoNotCallEntry> Find(std::u16string_view number);

    // ---- writing ----
    enum class Added { kAdded, kAlreadyThere, kInvalid, kFailed };
    // Adds the number or pattern for the current account at `when`; one already there (the same
    // key) stays as it was.
    Added Add(std::u16string_view numberOrPattern, std::u16string_view reason, DoNotCallSource source,
              std::time_t when);
    // Takes off the account's entries with the key of `numberOrPattern`; how many went, or
    // nothing when the statement failed.
    std::optional<int> Remove(std::u16string_view numberOrPattern);

    // ---- the blocklist: the entries that block incoming calls ----
    // The account's blocking entries, oldest first.
    std::vector<DoNotCallEntry> Blocklist();
    // The blocking entry that holds `number` (the whole number's before any pattern), or nothing.
    std::optional<DoNotCallEntry> FindBlocking(std::u16string_view number);
    // Blocks incoming calls from the number or pattern: a new entry (source kBlocklist, with
    // `note`), or the flag set on the entry of the same key. kAlreadyThere when it blocked already.
    Added Block(std::u16string_view numberOrPattern, std::u16string_view note, std::time_t when);
    // Stops blocking the key of `numberOrPattern`: an entry added only to block goes, any other
    // stays on the do-not-call list without the flag. How many entries changed, or nothing when
    // a statement failed.
    std::optional<int> Unblock(std::u16string_view numberOrPattern);
    // One more call blocked by entry `id`.
    bool CountBlocked(int id);

  private:
    // Find among the entries that also meet `extra` (an SQL condition, or "").
    std::optional<DoNotCallEntry> FindWhere(std::u16string_view number, const char* extra);

    UserDatabase& db_;
};

}  // namespace tvk

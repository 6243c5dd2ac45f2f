#pragma once
// DoNotCallTable: the statements on table_dnc, the program's one list of numbers not to call.
// An entry is a whole number, matched by its NumberKey (every written form of the number), or a
// pattern with "*" for any digits ("400*", "95*", "138*8000"), matched against the key too. Each
// keeps the text as the user gave it, a reason, the local time it was added and where it came
// from. Entries belong to the account that added them, as contacts and notes do (account_scope.h).
//
// Nothing but the user's own removal takes an entry off: adding a number already on the list
// keeps the first entry, its reason and its source.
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

  private:
    UserDatabase& db_;
};

}  // namespace tvk

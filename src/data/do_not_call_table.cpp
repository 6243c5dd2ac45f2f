/*
 * Turns a typed number or "*" pattern into the key its entry is stored and matched under, matches
 * number keys against pattern keys, and runs the table_dnc statements for the list and its
 * blocking flag. Every write goes through DoNotCallKey, so a stored numkey is either a
 * whole-number key or a pattern key holding "*". Lookups split on that: they check the exact key
 * first, then scan the pattern rows. DoNotCallSet does the same check in memory over a list read
 * once. Every select, update and delete except CountBlocked's is narrowed by the do-not-call
 * account scope through Where.
 */
#include "data/do_not_call_table.h"

#include "common/number_key.h"
#include "common/time_text.h"
#include "data/account_scope.h"
#include "data/user_database.h"

namespace tvk {
namespace {

// Full-width digits count too, so a number typed with them still gets a key; a text with neither
// kind yields no key.
bool HasDigit(std::u16string_view s) {
    for (char16_t c : s)
        if ((c >= u'0' && c <= u'9') || (c >= u'\uFF10' && c <= u'\uFF19'))
            return true;
    return false;
}

// The digits of a pattern's later part ("-8000" -> "8000").
std::u16string DigitsOf(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) {
        // Full-width digits become ASCII ones and "+" is kept; separators and everything else are
        // dropped, so "-8000" and "８０００" both give "8000".
        if (c >= u'\uFF10' && c <= u'\uFF19')
            c = char16_t(u'0' + (c - u'\uFF10'));
        if ((c >= u'0' && c <= u'9') || c == u'+')
            out.push_back(c);
    }
    return out;
}

// A key is a pattern exactly when it holds "*", since DoNotCallKey keeps stars only for pattern
// input.
bool IsPattern(std::u16string_view key) {
    return key.find(u'*') != std::u16string_view::npos;
}

// Column positions follow kSelect: id, phone, reason, addtime, source, blockin, blocked; any
// nonzero blockin counts as blocking.
DoNotCallEntry ReadEntry(const Statement& s) {
    DoNotCallEntry e;
    e.id = s.Int(0);
    e.number = s.Text(1);
    e.reason = s.Text(2);
    e.added = s.Text(3);
    e.source = static_cast<DoNotCallSource>(s.Int(4));
    e.blocksIncoming = s.Int(5) != 0;
    e.blockedCalls = s.Int(6);
    return e;
}

// The trailing space lets a clause be appended directly after the table name.
constexpr const char* kSelect = "select id, phone, reason, addtime, source, blockin, blocked from table_dnc ";
// numkey is the eighth column of FindWhere's pattern query, after the seven of kSelect.
constexpr int kNumKeyColumn = 7;

// Rule of the entries Find and FindBlocking look at (all, or the blocking ones).
std::string Also(const char* extra, const char* condition) {
    // With no extra rule the condition stands alone; with "blockin=1" it becomes "blockin=1 and
    // numkey=:key".
    return *extra ? std::string(extra) + " and " + condition : std::string(condition);
}

}  // namespace

std::optional<std::u16string> DoNotCallKey(std::u16string_view text) {
    // A text with no digit, such as "*" or "none", has no key; callers report it as invalid or as
    // nothing removed.
    if (!HasDigit(text))
        return std::nullopt;
    const size_t star = text.find(u'*');
    // Without a star the whole text is an ordinary number key.
    if (star == std::u16string_view::npos)
        return NumberKey(text);
    // The part before the first "*" is the start of a number, written in any of its forms.
    std::u16string key = text.substr(0, star).empty() ? u"" : NumberKey(text.substr(0, star));
    size_t at = star;
    // Each segment after a star runs to the next star, or to the end when next is npos, and is
    // reduced to its digits; for "**5" the loop builds "*", then "**5".
    while (at != std::u16string_view::npos) {
        const size_t next = text.find(u'*', at + 1);
        key += u'*';
        key += DigitsOf(text.substr(at + 1, next == std::u16string_view::npos ? next : next - at - 1));
        at = next;
    }
    // Runs of "*" are one.
    std::u16string out;
    // Consecutive stars match the same texts as one, so collapsing them changes no match; "**5"
    // ends as "*5".
    for (char16_t c : key)
        if (!(c == u'*' && !out.empty() && out.back() == u'*'))
            out.push_back(c);
    return out;
}

bool MatchesPattern(std::u16string_view key, std::u16string_view pattern) {
    // A glob with "*" only: the last "*" seen is where a failed match tries again.
    size_t k = 0, p = 0, starP = std::u16string_view::npos, starK = 0;
    // Trace "13812348000" against "138*8000": "138" matches and the star is noted. Each later
    // mismatch restarts one key character further on, until "8000" lines up with the last four
    // digits.
    while (k < key.size()) {
        // A star first matches nothing; starK records where to widen it on a later mismatch.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starK = k;
        } else if (p < pattern.size() && pattern[p] == key[k]) {
            ++p;
            ++k;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            k = ++starK;
        } else {
            // A mismatch with no star seen yet means the fixed prefix differs.
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "400*" matches the key "400" itself.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Entries whose text has no digit are dropped; whole numbers go into the hash set, and patterns
// into a list scanned in order.
DoNotCallSet::DoNotCallSet(const std::vector<DoNotCallEntry>& entries) {
    for (const DoNotCallEntry& e : entries) {
        auto key = DoNotCallKey(e.number);
        if (!key)
            continue;
        if (IsPattern(*key))
            patterns_.push_back(*key);
        else
            keys_.insert(*key);
    }
}

bool DoNotCallSet::Contains(std::u16string_view number) const {
    // An empty set answers without computing a key.
    if (Empty())
        return false;
    // The number is keyed the same way stored numbers are, so any written form finds its entry;
    // the exact key is tried before the linear pattern scan.
    const std::u16string key = NumberKey(number);
    if (keys_.contains(key))
        return true;
    for (const std::u16string& p : patterns_)
        if (MatchesPattern(key, p))
            return true;
    return false;
}

std::vector<DoNotCallEntry> DoNotCallTable::List() {
    Statement s = db_.Prepare(std::string(kSelect) + Where(scope::kDoNotCall) + " order by id");
    std::vector<DoNotCallEntry> out;
    while (s.Step())
        out.push_back(ReadEntry(s));
    return out;
}

// Two passes: the exact key first, so a whole-number entry wins over any pattern; then every
// pattern row of the scope, oldest first, is tested with MatchesPattern, and the first match is
// returned.
std::optional<DoNotCallEntry> DoNotCallTable::FindWhere(std::u16string_view number, const char* extra) {
    const std::u16string key = NumberKey(number);
    {
        // This statement ends with its block, before the pattern query is prepared.
        Statement s = db_.Prepare(std::string(kSelect) +
                                  Where(scope::kDoNotCall, Also(extra, "numkey=:key")) + " limit 1");
        s.Bind(":key", key);
        if (s.Step())
            return ReadEntry(s);
    }
    // Only keys holding a star are fetched, and those are exactly the pattern entries.
    Statement s =
        db_.Prepare("select id, phone, reason, addtime, source, blockin, blocked, numkey from table_dnc " +
                    Where(scope::kDoNotCall, Also(extra, "numkey like '%*%'")) + " order by id");
    while (s.Step()) {
        if (MatchesPattern(key, s.Text(kNumKeyColumn)))
            return ReadEntry(s);
    }
    return std::nullopt;
}

std::optional<DoNotCallEntry> DoNotCallTable::Find(std::u16string_view number) {
    return FindWhere(number, "");
}

bool DoNotCallTable::Contains(std::u16string_view number) {
    return Find(number).has_value();
}

DoNotCallTable::Added DoNotCallTable::Add(std::u16string_view numberOrPattern, std::u16string_view reason,
                                          DoNotCallSource source, std::time_t when) {
    const auto key = DoNotCallKey(numberOrPattern);
    // Text without a digit is rejected before any query.
    if (!key)
        return Added::kInvalid;
    {
        // The duplicate check uses the exact key only: adding "13812348000" while "138*8000" is
        // listed still inserts a new entry.
        Statement s =
            db_.Prepare("select count(*) from table_dnc " + Where(scope::kDoNotCall, "numkey=:key"));
        s.Bind(":key", *key);
        if (!s.Step())
            return Added::kFailed;
        if (s.Int(0) > 0)
            return Added::kAlreadyThere;
    }
    Statement s = db_.Prepare(
        "insert into table_dnc(user, phone, numkey, reason, addtime, source) "
        "values(:account, :phone, :key, :reason, :time, :source)");
    // phone keeps the text as typed, while numkey holds the key used for matching.
    s.Bind(":phone", numberOrPattern)
        .Bind(":key", *key)
        .Bind(":reason", reason)
        .Bind(":time", FormatNoteTime(when))
        .Bind(":source", static_cast<int>(source));
    return s.Run() ? Added::kAdded : Added::kFailed;
}

std::optional<int> DoNotCallTable::Remove(std::u16string_view numberOrPattern) {
    const auto key = DoNotCallKey(numberOrPattern);
    // Text with no key removes nothing and reports zero rather than a failure.
    if (!key)
        return 0;
    Statement s = db_.Prepare("delete from table_dnc " + Where(scope::kDoNotCall, "numkey=:key"));
    s.Bind(":key", *key);
    if (!s.Run())
        return std::nullopt;
    // LastChanges reads the count left by this delete, so no statement may run in between.
    return db_.LastChanges();
}

std::vector<DoNotCallEntry> DoNotCallTable::Blocklist() {
    Statement s = db_.Prepare(std::string(kSelect) + Where(scope::kDoNotCall, "blockin=1") + " order by id");
    std::vector<DoNotCallEntry> out;
    while (s.Step())
        out.push_back(ReadEntry(s));
    return out;
}

std::optional<DoNotCallEntry> DoNotCallTable::FindBlocking(std::u16string_view number) {
    return FindWhere(number, "blockin=1");
}

DoNotCallTable::Added DoNotCallTable::Block(std::u16string_view numberOrPattern, std::u16string_view note,
                                            std::time_t when) {
    const auto key = DoNotCallKey(numberOrPattern);
    if (!key)
        return Added::kInvalid;
    {
        // max(blockin) over the key's entries is null when there is none, 1 when any already
        // blocks, and 0 when entries exist without blocking.
        Statement s =
            db_.Prepare("select max(blockin) from table_dnc " + Where(scope::kDoNotCall, "numkey=:key"));
        s.Bind(":key", *key);
        if (!s.Step())
            return Added::kFailed;
        if (!s.IsNull(0)) {
            if (s.Int(0) == 1)
                return Added::kAlreadyThere;
            // On the list already, not blocking: the one entry gains the flag, keeping its reason.
            Statement u =
                db_.Prepare("update table_dnc set blockin=1 " + Where(scope::kDoNotCall, "numkey=:key"));
            // On this path the key's existing entries gain the flag, and `note` goes unused.
            u.Bind(":key", *key);
            return u.Run() ? Added::kAdded : Added::kFailed;
        }
    }
    // A new entry is marked with source kBlocklist so that Unblock can later delete it instead of
    // only clearing the flag.
    Statement s = db_.Prepare(
        "insert into table_dnc(user, phone, numkey, reason, addtime, source, blockin) "
        "values(:account, :phone, :key, :reason, :time, :source, 1)");
    s.Bind(":phone", numberOrPattern)
        .Bind(":key", *key)
        .Bind(":reason", note)
        .Bind(":time", FormatNoteTime(when))
        .Bind(":source", static_cast<int>(DoNotCallSource::kBlocklist));
    return s.Run() ? Added::kAdded : Added::kFailed;
}

std::optional<int> DoNotCallTable::Unblock(std::u16string_view numberOrPattern) {
    const auto key = DoNotCallKey(numberOrPattern);
    if (!key)
        return 0;
    int changed = 0;
    // Both steps run inside one RunInTransaction call; if either statement fails, the whole call
    // returns nothing.
    const bool done = db_.RunInTransaction([&] {
        // The delete must come first: clearing the flag first would leave kBlocklist entries with
        // blockin 0, which the delete would no longer match, so they would stay on the do-not-call
        // list.
        Statement gone =
            db_.Prepare("delete from table_dnc " +
                        Where(scope::kDoNotCall, "numkey=:key and blockin=1 and source=:source"));
        gone.Bind(":key", *key).Bind(":source", static_cast<int>(DoNotCallSource::kBlocklist));
        if (!gone.Run())
            return false;
        // changed counts deleted and unflagged entries together; one blocklist-only entry deleted
        // with nothing left to clear gives 1.
        changed = db_.LastChanges();
        Statement kept = db_.Prepare("update table_dnc set blockin=0 " +
                                     Where(scope::kDoNotCall, "numkey=:key and blockin=1"));
        kept.Bind(":key", *key);
        if (!kept.Run())
            return false;
        changed += db_.LastChanges();
        return true;
    });
    if (!done)
        return std::nullopt;
    return changed;
}

// Matched by id alone, with no account scope, so the caller must pass an id taken from an entry it
// read.
bool DoNotCallTable::CountBlocked(int id) {
    Statement s = db_.Prepare("update table_dnc set blocked=blocked+1 where id=:id");
    s.Bind(":id", id);
    return s.Run();
}

}  // namespace tvk

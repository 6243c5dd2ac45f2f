#pragma once
// The account scope: which rows each query of the user database sees.
//
// Contacts, call-log rows, SMS and notes carry their owner in `user`: a row added records the
// current account (empty while nobody is logged in). Every query that reads, changes or deletes
// such rows follows one of three rules, and the list below names the rule of each query. Who sees
// what is decided here and nowhere else: the tables compose their statements from these names.
#include <string>
#include <string_view>

namespace tvk {

enum class RowScope {
    kAccountAndUnowned,  // the account's rows and the rows with an empty `user`
    kAccountOnly,        // the account's rows only
    kEveryAccount,       // every row, whoever's it is
};

namespace scope {

// Contacts: the list and its first screen show the account's and the unowned contacts; the
// search and the look-up by number (also the duplicate check of an add) only the account's; the
// account's own contacts (backup slices, their count, the names shown in other lists, clearing
// the book) only the account's; a contact deleted by id whoever's it is.
inline constexpr RowScope kContactList = RowScope::kAccountAndUnowned;
inline constexpr RowScope kContactSearch = RowScope::kAccountOnly;
inline constexpr RowScope kContactLookup = RowScope::kAccountOnly;
inline constexpr RowScope kOwnContacts = RowScope::kAccountOnly;
inline constexpr RowScope kContactById = RowScope::kEveryAccount;

// Call log: the list shows the account's and the unowned rows; the look-ups by number, by dates
// and by id, the highest id and deleting by id ignore the owner; the account's latest call is
// the account's; a recording is filed only into a row of the account it was made for; the
// recordings of a crash are matched against every row. A row's note flag counts only the notes
// of the account.
inline constexpr RowScope kCallLogList = RowScope::kAccountAndUnowned;
inline constexpr RowScope kCallLogLookup = RowScope::kEveryAccount;
inline constexpr RowScope kLatestCall = RowScope::kAccountOnly;
inline constexpr RowScope kRecordingOfCall = RowScope::kAccountOnly;
inline constexpr RowScope kOrphanRecordings = RowScope::kEveryAccount;
inline constexpr RowScope kCallNoteFlag = RowScope::kAccountOnly;

// SMS: the list shows the account's and the unowned messages; the conversation with a number
// and its latest message only the account's; a status set by number and deleting by id ignore
// the owner.
inline constexpr RowScope kSmsList = RowScope::kAccountAndUnowned;
inline constexpr RowScope kSmsLookup = RowScope::kAccountOnly;
inline constexpr RowScope kSmsByNumberOrId = RowScope::kEveryAccount;

// Notes: the list, the reminders, the look-ups of one note (by id, of a call) and its update
// only the account's; the notes of a number and deleting by id ignore the owner.
inline constexpr RowScope kNoteList = RowScope::kAccountOnly;
inline constexpr RowScope kNoteReminders = RowScope::kAccountOnly;
inline constexpr RowScope kNoteLookup = RowScope::kAccountOnly;
inline constexpr RowScope kNotesByNumber = RowScope::kEveryAccount;
inline constexpr RowScope kNoteById = RowScope::kEveryAccount;

// Templates, the settings row and the stored accounts have no owner.

}  // namespace scope

// "where" and the condition of `rule` joined with `condition` by "and" ("where phone=:phone" for
// every account's rows; "" for every row of every account). The rule's condition names the account as the
// parameter ":account", which UserDatabase::Prepare binds.
std::string Where(RowScope rule, std::string_view condition = {});
// Whether a row owned by `user` is within `rule` for `account`, for a statement that tests its
// rows' owner after reading them (the contact search: a NULL owner reads as empty there).
bool InScope(RowScope rule, std::u16string_view user, std::u16string_view account);

}  // namespace tvk

#pragma once
// The account scope: which rows each query of the user database sees.
//
// Contacts, call-log rows, SMS and notes carry their owner in `user`: a row added records the
// current account (empty while nobody is logged in). The rule is one for every kind of record:
// every list and look-up a person sees (the pages, the names shown for calls and messages, the
// contact and call windows), the backup, the restore and "清空联系人" see the rows of the current
// account and nothing else; while nobody is logged in, the rows that belong to nobody. So what a
// page shows is what a backup sends and what clearing removes, and logging in or out shows
// another owner's records whole, never a mix. The rows made while nobody was logged in are
// given to the first account that logs in on this computer when its user agrees, asked once
// (AccountRecords, UnownedRecords); declined, they stay nobody's.
//
// The statements that reach a row by the id a page showed (update, delete), and the program's
// own bookkeeping (the call windows' rows, the recordings of a crash, a status set by the box),
// work on every row whoever's it is. The list below names the rule of each query; the tables
// compose their statements from these names, so who sees what is decided here and nowhere else.
#include <string>
#include <string_view>

namespace tvk {

enum class RowScope {
    kAccountOnly,   // the current account's rows ("" : the rows of nobody)
    kEveryAccount,  // every row, whoever's it is
};

namespace scope {

// Contacts: the list and its first screen, the search, the look-up by number (also the duplicate
// check of an add), the backup's slices, their count, the names shown in other lists, and
// clearing the book see the account's contacts; a contact changed or deleted by id whoever's it
// is.
inline constexpr RowScope kContactList = RowScope::kAccountOnly;
inline constexpr RowScope kContactSearch = RowScope::kAccountOnly;
inline constexpr RowScope kContactLookup = RowScope::kAccountOnly;
inline constexpr RowScope kOwnContacts = RowScope::kAccountOnly;
inline constexpr RowScope kContactById = RowScope::kEveryAccount;

// Call log: the list, the calls of a day and the calls of a number, the account's latest call
// and a row's note flag see the account's rows; the call windows' own rows (by id, the highest
// id, deleting by id) ignore the owner; a recording is filed only into a row of the account it
// was made for; the recordings of a crash are matched against every row.
inline constexpr RowScope kCallLogList = RowScope::kAccountOnly;
inline constexpr RowScope kCallLogLookup = RowScope::kEveryAccount;
inline constexpr RowScope kLatestCall = RowScope::kAccountOnly;
inline constexpr RowScope kRecordingOfCall = RowScope::kAccountOnly;
inline constexpr RowScope kOrphanRecordings = RowScope::kEveryAccount;
inline constexpr RowScope kCallNoteFlag = RowScope::kAccountOnly;

// SMS: the list, the conversation with a number and its latest message see the account's
// messages; a status set by number or id and deleting by id ignore the owner.
inline constexpr RowScope kSmsList = RowScope::kAccountOnly;
inline constexpr RowScope kSmsLookup = RowScope::kAccountOnly;
inline constexpr RowScope kSmsByNumberOrId = RowScope::kEveryAccount;

// Notes: the list, the notes of a number, the reminders, the look-ups of one note (by id, of a
// call) and its update see the account's notes; deleting by id and the owner of a note (whose
// reminder came due while another account was logged in) ignore it.
inline constexpr RowScope kNoteList = RowScope::kAccountOnly;
inline constexpr RowScope kNoteReminders = RowScope::kAccountOnly;
inline constexpr RowScope kNoteLookup = RowScope::kAccountOnly;
inline constexpr RowScope kNotesByNumber = RowScope::kAccountOnly;
inline constexpr RowScope kNoteById = RowScope::kEveryAccount;

// The do-not-call list: the checks, the list and the removal see the account's entries, so one
// account's list never stops another's calls.
inline constexpr RowScope kDoNotCall = RowScope::kAccountOnly;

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

#pragma once
// NotesTable: the statements on table_note. A note's reminder is stored in `notetime` as decimal
// seconds since 1970 ("" for none); the note lists show it as local time instead and give the
// stored times beside the notes, for the hub to arm the reminders. Which notes each statement
// sees is the account scope's (account_scope.h).
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class Statement;
class UserDatabase;

// Notes as a list shows them, newest first, and the stored reminder times of those of them that
// have one, in the same order.
struct NoteList {
    std::vector<CTvkDataNote> notes;  // notetime: the local time ("2024-03-07 09:05:00") or ""
    std::vector<NoteReminderTime> reminders;
};

class NotesTable {
  public:
    explicit NotesTable(UserDatabase& db) : db_(db) {}

    // ---- reading ----
    // The notes list: the account's notes.
    NoteList List();
    // The same list a part at a time: at most `limit` notes older than `beforeId`.
    NoteList ListBefore(int beforeId, int limit);
    // Every note with `number`, whoever's it is.
    NoteList ByNumber(const std::u16string& number);
    // The account's note of the call `logId` (its logid is always the id asked for), or a record
    // with id 0; the time as stored.
    CTvkDataNote OfCall(int logId);
    // The account's note `id`, or a record with id 0; the time as stored.
    CTvkDataNote ById(int id);
    // ById that tells a failed read (nothing) from a missing note (id 0).
    std::optional<CTvkDataNote> Read(int id);
    // The owner of the note `id`, whoever's it is: nothing when there is no such note.
    std::optional<std::u16string> Owner(int id);
    // The stored reminder times of the account's notes that have one, reading only ids and times.
    std::vector<NoteReminderTime> ReminderTimes();

    // ---- writing: true when the statement succeeded ----
    // Inserts the note for the current account.
    bool Add(const CTvkDataNote& note);
    // Rewrites name, phone, head, time and content of the account's note `note.id`.
    bool Update(const CTvkDataNote& note);
    bool Delete(int id);

  private:
    static NoteList Rows(Statement& s);

    UserDatabase& db_;
};

}  // namespace tvk

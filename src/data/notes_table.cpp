/*
 * Maps table_note rows to CTvkDataNote through one column table shared by every select. Each note
 * statement runs under the account scope rule it names. List reads pass through Rows, which turns
 * stored reminder seconds into display time and gathers the raw seconds separately; single-note
 * reads return the time as stored. Select texts are built once, on first use, in function-local
 * statics.
 */
#include "data/notes_table.h"

#include "common/text.h"
#include "common/time_text.h"
#include "data/account_scope.h"
#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using N = CTvkDataNote;
// SelectList and ReadRecord both walk this array, so the select list and the reading of a row stay
// in the same order.
constexpr Column<N> kColumns[] = {
    {"id", &N::id},       {"name", &N::name},         {"phone", &N::phone},
    {"head", &N::head},   {"notetime", &N::notetime}, {"content", &N::content},
    {"logid", &N::logid},
};

CTvkDataNote ReadNote(const Statement& s) {
    return ReadRecord<N>(s, kColumns);
}

std::string Select(RowScope rule, std::string_view rest) {
    return "select " + SelectList<N>(kColumns) + " from table_note " + Where(rule, rest);
}

// Shared by ById and Read, so both see a note under the same scope rule.
const std::string& NoteByIdSql() {
    static const std::string sql = Select(scope::kNoteLookup, "id=:id");
    return sql;
}

}  // namespace

NoteList NotesTable::Rows(Statement& s) {
    NoteList list;
    while (s.Step()) {
        CTvkDataNote n = ReadNote(s);
        // A note without a reminder adds no entry, so reminders line up only with the timed notes.
        // A stored "1700000000" gives the reminder {id, 1700000000}, while the note itself shows
        // that moment as local text.
        if (!n.notetime.empty()) {
            const long long t = LeadingInteger(n.notetime);
            list.reminders.push_back({n.id, t});
            // The raw value is saved before notetime is overwritten with display text.
            n.notetime = FormatNoteTime(static_cast<std::time_t>(t));
        }
        list.notes.push_back(std::move(n));
    }
    return list;
}

NoteList NotesTable::List() {
    static const std::string sql = Select(scope::kNoteList, {}) + " order by id desc";
    Statement s = db_.Prepare(sql);
    return Rows(s);
}

NoteList NotesTable::ListBefore(int beforeId, int limit) {
    // Paging: pass the smallest id of the previous page as beforeId to get the next older notes.
    static const std::string sql = Select(scope::kNoteList, "id<:before") + " order by id desc limit :limit";
    Statement s = db_.Prepare(sql);
    s.Bind(":before", beforeId).Bind(":limit", limit);
    return Rows(s);
}

NoteList NotesTable::ByNumber(const std::u16string& number) {
    static const std::string sql = Select(scope::kNotesByNumber, "phone=:phone") + " order by id desc";
    Statement s = db_.Prepare(sql);
    s.Bind(":phone", number);
    return Rows(s);
}

CTvkDataNote NotesTable::OfCall(int logId) {
    static const std::string sql = Select(scope::kNoteLookup, "logid=:logid");
    Statement s = db_.Prepare(sql);
    s.Bind(":logid", logId);
    CTvkDataNote n = ReadFirstRow(s, ReadNote);
    // Set even when no note exists, so the empty record already names its call.
    n.logid = logId;
    return n;
}

CTvkDataNote NotesTable::ById(int id) {
    Statement s = db_.Prepare(NoteByIdSql());
    s.Bind(":id", id);
    return ReadFirstRow(s, ReadNote);
}

std::optional<CTvkDataNote> NotesTable::Read(int id) {
    Statement s = db_.Prepare(NoteByIdSql());
    s.Bind(":id", id);
    if (!s.ok())
        return std::nullopt;
    const bool row = s.Step();
    // A false Step with no error text means no row, which yields the id-0 record; with error text,
    // the read failed.
    if (!row && !s.error().empty())
        return std::nullopt;
    return row ? ReadNote(s) : CTvkDataNote{};
}

std::optional<std::u16string> NotesTable::Owner(int id) {
    static const std::string sql = "select user from table_note " + Where(scope::kNoteById, "id=:id");
    Statement s = db_.Prepare(sql);
    s.Bind(":id", id);
    // No row and a failed step both give nothing.
    if (!s.Step())
        return std::nullopt;
    return s.Text(0);
}

std::vector<NoteReminderTime> NotesTable::ReminderTimes() {
    // Only notes with a non-empty time are read, and LeadingInteger takes their seconds.
    static const std::string sql =
        "select id, notetime from table_note " + Where(scope::kNoteReminders, "notetime<>''");
    Statement s = db_.Prepare(sql);
    std::vector<NoteReminderTime> out;
    while (s.Step())
        out.push_back({s.Int(0), LeadingInteger(s.Text(1))});
    return out;
}

bool NotesTable::Add(const CTvkDataNote& note) {
    Statement s = db_.Prepare(
        "insert into table_note(user, name, phone, head, notetime, content, logid)"
        " values(:account, :name, :phone, :head, :notetime, :content, :logid)");
    s.Bind(":name", note.name).Bind(":phone", note.phone).Bind(":head", note.head);
    s.Bind(":notetime", note.notetime).Bind(":content", note.content).Bind(":logid", note.logid);
    return s.Run();
}

// logid is left as it was; only the fields in the set clause are rewritten.
bool NotesTable::Update(const CTvkDataNote& note) {
    Statement s = db_.Prepare(
        "update table_note set name=:name, phone=:phone, head=:head, notetime=:notetime, content=:content " +
        Where(scope::kNoteLookup, "id=:id"));
    s.Bind(":name", note.name).Bind(":phone", note.phone).Bind(":head", note.head);
    s.Bind(":notetime", note.notetime).Bind(":content", note.content).Bind(":id", note.id);
    return s.Run();
}

bool NotesTable::Delete(int id) {
    Statement s = db_.Prepare("delete from table_note " + Where(scope::kNoteById, "id=:id"));
    return s.Bind(":id", id).Run();
}

}  // namespace tvk

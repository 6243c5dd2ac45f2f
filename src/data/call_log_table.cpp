/*
 * Builds and runs the statements on table_log. Every read shares one select made by Select: the
 * columns of kColumns in order, then a subquery for the current account's note of the call, then
 * the row scope's where clause. Read maps each row back through the same column list. Where a
 * scope needs the account it is the :account parameter, so the static SQL strings hold no account
 * and serve any login.
 */
#include "data/call_log_table.h"

#include <iterator>

#include "data/account_scope.h"
#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using L = CTvkDataCallLog;
constexpr Column<L> kColumns[] = {
    {"id", &L::id},           {"name", &L::name},         {"phone", &L::phone},
    {"head", &L::head},       {"logtime", &L::logtime},   {"type", &L::type},
    {"guisudi", &L::guisudi}, {"recordid", &L::recordid}, {"blocked", &L::blocked},
};
// After the columns: the id of the account's note of the call, so the has-note flag costs no
// extra query per row.
constexpr int kNoteColumn = std::size(kColumns);

// The note subquery yields a note id or nothing, and hasNote is true only for an id above 0.
CTvkDataCallLog Read(const Statement& s) {
    CTvkDataCallLog c = ReadRecord<L>(s, kColumns);
    c.hasNote = s.Int(kNoteColumn) > 0;
    return c;
}

// The inner where tests user of table_note, because the subquery's own table is searched first.
// For kCallLogList with "phone=:phone", the outer clause becomes "where user=:account and
// phone=:phone".
std::string Select(RowScope rule, std::string_view rest) {
    return "select " + SelectList<L>(kColumns) + ", (select id from table_note " +
           Where(scope::kCallNoteFlag, "logid=table_log.id") + ") from table_log " + Where(rule, rest);
}

}  // namespace

std::vector<CTvkDataCallLog> CallLogTable::List() {
    // This text is built once, on the first call; it holds :account rather than an account, so it
    // stays valid after another login.
    static const std::string sql = Select(scope::kCallLogList, {}) + " order by id desc";
    Statement s = db_.Prepare(sql);
    return ReadRows(s, Read);
}

std::vector<CTvkDataCallLog> CallLogTable::FirstOfList(int limit) {
    static const std::string sql = Select(scope::kCallLogList, {}) + " order by id desc limit :limit";
    Statement s = db_.Prepare(sql);
    s.Bind(":limit", limit);
    return ReadRows(s, Read);
}

std::vector<CTvkDataCallLog> CallLogTable::ByDates(const std::u16string& from, const std::u16string& to) {
    // logtime and both bounds compare as text, so they must share one form for the range to hold
    // the right calls.
    static const std::string sql =
        Select(scope::kCallLogList, "logtime>=:from and logtime<=:to") + " order by id desc";
    Statement s = db_.Prepare(sql);
    s.Bind(":from", from).Bind(":to", to);
    return ReadRows(s, Read);
}

std::vector<CTvkDataCallLog> CallLogTable::ByNumber(const std::u16string& number) {
    static const std::string sql = Select(scope::kCallLogList, "phone=:phone") + " order by id desc";
    Statement s = db_.Prepare(sql);
    s.Bind(":phone", number);
    return ReadRows(s, Read);
}

CTvkDataCallLog CallLogTable::LatestOfAccount() {
    static const std::string sql = Select(scope::kLatestCall, {}) + " order by id desc";
    Statement s = db_.Prepare(sql);
    // Gives the first of the newest-first rows, or a record of zero fields when the account has no
    // call.
    return ReadFirstRow(s, Read);
}

CTvkDataCallLog CallLogTable::ById(int id) {
    static const std::string sql = Select(scope::kCallLogLookup, "id=:id");
    Statement s = db_.Prepare(sql);
    s.Bind(":id", id);
    return ReadFirstRow(s, Read);
}

int CallLogTable::HighestId(const std::u16string& number) {
    // An empty number means every call. The result is 0 when no row matches.
    if (number.empty()) {
        Statement s = db_.Prepare("select MAX(ID) from table_log " + Where(scope::kCallLogLookup));
        s.Step();
        return s.Int(0);
    }
    Statement s =
        db_.Prepare("select MAX(ID) from table_log " + Where(scope::kCallLogLookup, "phone=:phone"));
    s.Bind(":phone", number);
    s.Step();
    return s.Int(0);
}

bool CallLogTable::Add(const CTvkDataCallLog& call) {
    return AddFor(call, db_.Account());
}

bool CallLogTable::AddFor(const CTvkDataCallLog& call, const std::u16string& user) {
    Statement s = db_.Prepare(
        "insert into table_log(user, name, phone, head, logtime, type, guisudi, recordid, blocked)"
        " values(:user, :name, :phone, :head, :logtime, :type, :guisudi, :recordid, :blocked)");
    s.Bind(":user", user).Bind(":name", call.name).Bind(":phone", call.phone).Bind(":head", call.head);
    s.Bind(":logtime", call.logtime).Bind(":type", call.type).Bind(":guisudi", call.guisudi);
    s.Bind(":recordid", call.recordid);
    // An ordinary call keeps NULL, as every row written before calls could be blocked.
    if (call.blocked != kNotBlocked)
        s.Bind(":blocked", call.blocked);
    return s.Run();
}

bool CallLogTable::SetRecording(const CTvkDataCallLog& call) {
    return SetRecordingFor(call, db_.Account());
}

bool CallLogTable::SetRecordingFor(const CTvkDataCallLog& call, const std::u16string& user) {
    // The rule's account is the one given: a kept link is written for the account it was made
    // for. A change of the rule is made here too (the assertion stops the build until it is).
    static_assert(scope::kRecordingOfCall == RowScope::kAccountOnly);
    // The owner is written as :user instead of through Where, because Where's condition names
    // :account, which is the current account; here the owner comes from the caller.
    Statement s = db_.Prepare("update table_log set recordid=:recordid where id=:id and user=:user");
    s.Bind(":recordid", call.recordid).Bind(":id", call.id).Bind(":user", user);
    return s.Run();
}

bool CallLogTable::Delete(int id) {
    // kCallLogLookup adds no owner test, so the row goes by id whoever owns it.
    Statement s = db_.Prepare("delete from table_log " + Where(scope::kCallLogLookup, "id=:id"));
    return s.Bind(":id", id).Run();
}

bool CallLogTable::SetOutcome(int id, bool answered, int talkSeconds) {
    // There is no scope here: the call's own row is updated by id, whoever owns it.
    Statement s = db_.Prepare("update table_log set answered=:answered, talk_seconds=:talk where id=:id");
    s.Bind(":answered", answered ? 1 : 0).Bind(":talk", talkSeconds).Bind(":id", id);
    return s.Run();
}

CallOutcome CallLogTable::OutcomeOf(int id) {
    Statement s = db_.Prepare("select answered, talk_seconds from table_log where id=:id");
    s.Bind(":id", id);
    CallOutcome outcome;
    // known stays false both when no row has this id and when answered is NULL. For example,
    // answered 1 with talk_seconds 42 gives known, answered and 42 seconds.
    if (s.Step() && !s.IsNull(0)) {
        outcome.known = true;
        outcome.answered = s.Int(0) != 0;
        outcome.talkSeconds = s.Int(1);
    }
    return outcome;
}

std::vector<std::u16string> CallLogTable::RecordIds() {
    // recordid<>'' is false for empty text and not true for NULL, so only non-empty ids come back.
    Statement s =
        db_.Prepare("select recordid from table_log " + Where(scope::kOrphanRecordings, "recordid<>''"));
    std::vector<std::u16string> out;
    while (s.Step())
        out.push_back(s.Text(0));
    return out;
}

int CallLogTable::UnrecordedAtOrBefore(const std::u16string& phone, const std::u16string& logtime) {
    // Picks the newest match by logtime, with ties going to the higher id; without a match there
    // is no row, and Int(0) reads 0.
    Statement s =
        db_.Prepare("select id from table_log " +
                    Where(scope::kOrphanRecordings,
                          "phone=:phone and logtime<=:logtime and (recordid is null or recordid='')") +
                    " order by logtime desc, id desc limit 1");
    s.Bind(":phone", phone).Bind(":logtime", logtime);
    s.Step();
    return s.Int(0);
}

bool CallLogTable::LinkRecording(int id, const std::u16string& recordid) {
    Statement s =
        db_.Prepare("update table_log set recordid=:recordid " + Where(scope::kOrphanRecordings, "id=:id"));
    s.Bind(":recordid", recordid).Bind(":id", id);
    // A statement that succeeds but changes no row, such as one with an unknown id, still returns
    // false through the change count.
    return s.Run() && db_.LastChanges() == 1;
}

}  // namespace tvk

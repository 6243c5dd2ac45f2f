/*
 * Runs the SMS history statements on table_sms: the full list, the list a part at a time, one
 * number's conversation and its newest message, and the writes that insert, change status or
 * delete. Every select uses kColumns and the Read row reader. Each statement passes a scope rule
 * and its own condition to Where, and Prepare binds ":account" whenever the text names it.
 */
#include "data/sms_table.h"

#include "data/account_scope.h"
#include "data/columns.h"
#include "data/user_database.h"

namespace tvk {
namespace {

using M = CTvkDataSMS;
constexpr Column<M> kColumns[] = {
    {"id", &M::id},           {"name", &M::name},       {"phone", &M::phone},     {"head", &M::head},
    {"smstime", &M::smstime}, {"content", &M::content}, {"guisudi", &M::guisudi},
};

CTvkDataSMS Read(const Statement& s) {
    CTvkDataSMS m = ReadRecord<M>(s, kColumns);
    m.status = kSmsDone;  // the history never shows a stored message as in flight
    return m;
}

// Builds the select list, table and WHERE part; callers append any order and limit.
std::string Select(RowScope rule, std::string_view rest = {}) {
    return "select " + SelectList<M>(kColumns) + " from table_sms " + Where(rule, rest);
}

// The account's messages with one number, newest first.
const std::string& ConversationSql() {
    // LatestWithNumber and Conversation share this text, so both see the same rows in the same
    // order, newest first.
    static const std::string sql = Select(scope::kSmsLookup, "phone=:phone") + " order by id desc";
    return sql;
}

}  // namespace

std::vector<CTvkDataSMS> SmsTable::List() {
    static const std::string sql = Select(scope::kSmsList) + " order by id desc";
    Statement s = db_.Prepare(sql);
    return ReadRows(s, Read);
}

std::vector<CTvkDataSMS> SmsTable::ListBefore(int beforeId, int limit) {
    // Read along the row ids: the (user, phone) index would make each part sort every message.
    static const std::string sql = "select " + SelectList<M>(kColumns) + " from table_sms not indexed " +
                                   Where(scope::kSmsList, "id<:before") + " order by id desc limit :limit";
    Statement s = db_.Prepare(sql);
    // beforeId is exclusive, so passing the smallest id of the last part gives the next older part
    // with no row repeated.
    s.Bind(":before", beforeId).Bind(":limit", limit);
    return ReadRows(s, Read);
}

CTvkDataSMS SmsTable::LatestWithNumber(const std::u16string& number) {
    Statement s = db_.Prepare(ConversationSql());
    s.Bind(":phone", number);
    CTvkDataSMS m = ReadFirstRow(s, Read);
    // This is set even when no row matched, so an empty record still names the number asked for.
    m.phone = number;
    return m;
}

std::vector<CTvkDataSMS> SmsTable::Conversation(const std::u16string& number) {
    Statement s = db_.Prepare(ConversationSql());
    s.Bind(":phone", number);
    return ReadRows(s, Read);
}

bool SmsTable::Save(const CTvkDataSMS& sms) {
    if (sms.id == -1) {
        // The insert binds no ":account" here. Prepare binds it because the text names it, which
        // makes the current account the owner.
        Statement s = db_.Prepare(
            "insert into table_sms(user, name, phone, head, smstime, content, guisudi, status)"
            " values(:account, :name, :phone, :head, :smstime, :content, :guisudi, :status)");
        s.Bind(":name", sms.name).Bind(":phone", sms.phone).Bind(":head", sms.head);
        s.Bind(":smstime", sms.smstime).Bind(":content", sms.content).Bind(":guisudi", sms.guisudi);
        s.Bind(":status", sms.status);
        return s.Run();
    }
    // An update changes only the status; the other fields of `sms` are ignored.
    Statement s =
        db_.Prepare("update table_sms set status=:status " + Where(scope::kSmsByNumberOrId, "id=:id"));
    s.Bind(":status", sms.status).Bind(":id", sms.id);
    return s.Run();
}

bool SmsTable::SetStatusByNumber(int status, const std::u16string& number) {
    Statement s =
        db_.Prepare("update table_sms set status=:status " + Where(scope::kSmsByNumberOrId, "phone=:phone"));
    s.Bind(":status", status).Bind(":phone", number);
    return s.Run();
}

bool SmsTable::Delete(int id) {
    Statement s = db_.Prepare("delete from table_sms " + Where(scope::kSmsByNumberOrId, "id=:id"));
    return s.Bind(":id", id).Run();
}

}  // namespace tvk

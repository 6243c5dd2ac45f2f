/*
 * Keeps the event log in table_event of the user database through the one connection given to the
 * constructor. LoadEventLogLimits reads the age and count bounds from the INI. Append writes a row
 * and returns its id, After reads rows by rising id, and Trim deletes the oldest rows that fall
 * outside the bounds, a batch at a time.
 */
#include "events/event_log.h"

#include <charconv>

#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/event_time.h"

namespace tvk {
namespace {

constexpr char16_t kSection[] = u"events";

// Only a whole-text decimal above zero is taken: "30" gives 30, while "30d", " 30", "-5", "0", an
// empty value or one too large for int give the fallback.
int PositiveOr(const std::u16string& text, int fallback) {
    const std::string s = U8(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && value > 0 ? value : fallback;
}

// The column order must match the select in After: id, type, time, unixtime, account, callid,
// payload.
Event ReadEvent(const Statement& s) {
    Event e;
    e.id = s.Int64(0);
    e.type = U8(s.Text(1));
    e.time = U8(s.Text(2));
    e.unixTime = s.Int64(3);
    e.account = U8(s.Text(4));
    e.callId = U8(s.Text(5));
    e.payload = U8(s.Text(6));
    return e;
}

}  // namespace

EventLogLimits LoadEventLogLimits(const CFileConfig& config) {
    EventLogLimits limits;
    limits.keepDays = PositiveOr(config.GetValue(kSection, u"keep_days"), limits.keepDays);
    limits.keepCount = PositiveOr(config.GetValue(kSection, u"keep_count"), limits.keepCount);
    return limits;
}

bool EventLog::EnsureTable() {
    Statement create = db_.Prepare(
        "create table if not exists table_event("
        " id integer primary key autoincrement,"
        " type text not null,"
        " time text not null,"
        " unixtime integer not null,"
        " account text default '',"
        " callid text default '',"
        " payload text not null)");
    if (!create.Run()) {
        spdlog::error("Cannot create the event log table: {}", create.error());
        return false;
    }
    // The index serves Trim's unixtime<:cutoff test. Its result is not checked, so EnsureTable
    // still returns true when only the index could not be made.
    Statement index = db_.Prepare("create index if not exists idx_event_unixtime on table_event(unixtime)");
    index.Run();
    return true;
}

int64_t EventLog::Append(std::string_view type, std::string_view account, std::string_view callId,
                         std::string_view payload, std::time_t now) {
    Statement s = db_.Prepare(
        "insert into table_event(type, time, unixtime, account, callid, payload)"
        " values(:type, :time, :unixtime, :acct, :callid, :payload)");
    // Both the text time and unixtime come from the same now, so they always name the same moment.
    s.Bind(":type", U16(type)).Bind(":time", U16(Rfc3339Local(now))).Bind64(":unixtime", now);
    s.Bind(":acct", U16(account)).Bind(":callid", U16(callId)).Bind(":payload", U16(payload));
    if (!s.Run()) {
        spdlog::error("Event {} not written to the event log: {}", type, s.error());
        return 0;
    }
    // 0 can serve as the failure value because AUTOINCREMENT ids start at 1.
    return db_.LastInsertId();
}

std::vector<Event> EventLog::After(int64_t after, int limit) {
    Statement s = db_.Prepare(
        "select id, type, time, unixtime, account, callid, payload from table_event"
        " where id>:after order by id limit :limit");
    // A caller pages through the log by passing the id of the last event it got; an empty result
    // means nothing newer is stored.
    s.Bind64(":after", after).Bind(":limit", limit);
    std::vector<Event> out;
    while (s.Step())
        out.push_back(ReadEvent(s));
    return out;
}

int64_t EventLog::LastId() {
    // sqlite_sequence keeps the highest id ever given, also after every event was trimmed.
    Statement s = db_.Prepare("select seq from sqlite_sequence where name='table_event'");
    // With no sqlite_sequence row (the table never had an insert), the answer is 0.
    return s.Step() ? s.Int64(0) : 0;
}

int64_t EventLog::OldestId() {
    Statement s = db_.Prepare("select min(id) from table_event");
    return s.Step() ? s.Int64(0) : 0;
}

int EventLog::Trim(const EventLogLimits& limits, std::time_t now, int batch) {
    // The int64 casts keep keepDays * 86400 from overflowing int. With keepDays 30 and now
    // 1,700,000,000, the cutoff is 1,697,408,000.
    const int64_t cutoff = static_cast<int64_t>(now) - static_cast<int64_t>(limits.keepDays) * 86400;
    // The offset subquery picks the id of the (keepCount+1)-th newest event, which is due along
    // with every older id: with keepCount 3 and ids 1..10 it picks 7, so 1..7 are due and 8..10
    // stay. With keepCount or fewer rows the subquery is NULL, the count test matches nothing, and
    // only age decides. The oldest ids go first.
    Statement s = db_.Prepare(
        "delete from table_event where id in (select id from table_event"
        " where unixtime<:cutoff"
        " or id<=(select id from table_event order by id desc limit 1 offset :keep)"
        " order by id limit :batch)");
    s.Bind64(":cutoff", cutoff).Bind(":keep", limits.keepCount).Bind(":batch", batch);
    if (!s.Run()) {
        spdlog::warn("The event log was not trimmed: {}", s.error());
        return 0;
    }
    // A result equal to batch tells the caller to trim again.
    return db_.LastChanges();
}

}  // namespace tvk

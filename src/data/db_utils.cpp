#include "data/db_utils.h"

#include <string_view>

#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "data/statement.h"
#include "name_index/name_index.h"

namespace tvk {
namespace {

// "%", "_" and the escape character itself stand for themselves in a LIKE pattern.
std::u16string EscapeLike(const std::u16string& key) {
    std::u16string out;
    out.reserve(key.size());
    for (char16_t c : key) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

CTvkDataContact MapContact(const Statement& s) {
    CTvkDataContact c;
    c.id = s.Int(0);
    c.cid = s.Text(2);
    c.name = s.Text(3);
    c.phone = s.Text(4);
    c.head = s.Text(5);
    c.email = s.Text(6);
    c.company = s.Text(7);
    c.home = s.Text(8);
    c.other = s.Text(9);
    c.updatetime = s.Text(10);
    c.guisudi = s.Text(11);
    c.nameindex = s.Text(12);
    c.indexLetter = c.nameindex.empty() ? char16_t{0} : c.nameindex[0];
    return c;
}

// Call-log statements select the row and, as their last column, the id of the account's note
// of that call, so the has-note flag costs no extra query per row.
CTvkDataCallLog MapCallLog(const Statement& s) {
    CTvkDataCallLog c;
    c.id = s.Int(0);
    c.name = s.Text(2);
    c.phone = s.Text(3);
    c.head = s.Text(4);
    c.logtime = s.Text(5);
    c.type = s.Int(6);
    c.guisudi = s.Text(7);
    c.recordid = s.Text(8);
    c.hasNote = s.Int(s.ColumnCount() - 1) > 0;
    return c;
}

CTvkDataSMS MapSms(const Statement& s) {
    CTvkDataSMS m;
    m.id = s.Int(0);
    m.name = s.Text(2);
    m.phone = s.Text(3);
    m.head = s.Text(4);
    m.smstime = s.Text(5);
    m.content = s.Text(6);
    m.guisudi = s.Text(7);
    m.status = kSmsDone;  // the history never shows a stored message as in flight
    return m;
}

CTvkDataNote MapNote(const Statement& s) {
    CTvkDataNote n;
    n.id = s.Int(0);
    n.name = s.Text(2);
    n.phone = s.Text(3);
    n.head = s.Text(4);
    n.notetime = s.Text(5);
    n.content = s.Text(6);
    n.logid = s.Int(7);
    return n;
}

CTvkAccount MapAccount(const Statement& s) {
    CTvkAccount a;
    a.acount = s.Text(0);
    a.password = s.Text(1);
    a.passwordlocal = s.Text(2);
    a.nikename = s.Text(3);
    a.company = s.Text(4);
    a.rmdpsd = s.Int(5);
    a.autologin = s.Int(6);
    a.lastlogin = s.Int(7);
    a.rmdpsd_local = s.Int(8);
    return a;
}

// The collation "utf16_units": texts compared as std::u16string compares them, UTF-16 code unit
// by code unit (SQLite's own order is UTF-8 bytes, which puts U+E000..U+FFFF before the
// characters outside the Basic Multilingual Plane).
int CompareUtf16Units(void*, int aBytes, const void* a, int bBytes, const void* b) {
    const std::u16string_view x(static_cast<const char16_t*>(a), static_cast<size_t>(aBytes) / 2);
    const std::u16string_view y(static_cast<const char16_t*>(b), static_cast<size_t>(bBytes) / 2);
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void AddCollations(sqlite3* db) {
    sqlite3_create_collation_v2(db, "utf16_units", SQLITE_UTF16_ALIGNED, nullptr, CompareUtf16Units, nullptr);
}

constexpr const char16_t* kUnknownNumber = u"未知号码";
constexpr int kBusyWaitMs = 2000;

// Every table the program reads and writes; the template holds them all.
constexpr const char* kUserTables[] = {"table_contact",  "table_log", "table_sms", "table_note",
                                       "table_template", "table_set", "table_user"};

}  // namespace

DBUtils::~DBUtils() {
    Close();
}

bool DBUtils::IsUsableDatabase(sqlite3* db) {
    // A database without the tables would read as zeros everywhere (pop-ups, capture and
    // recording control off) and fail every write: it is as damaged as an unreadable file.
    for (const char* table : kUserTables) {
        Statement probe(db, "select count(*) from sqlite_master where type='table' and name=?");
        probe.Bind(1, U16(table));
        if (!probe.ok() || !probe.Step()) {
            spdlog::error("Cannot read the database schema: {}", probe.error());
            return false;
        }
        if (probe.Int(0) != 1) {
            spdlog::error("The database has no table {}", table);
            return false;
        }
    }
    return true;
}

bool DBUtils::HoldsNoTables(const std::string& path) {
    sqlite3* db = nullptr;
    bool empty = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement probe(db, "select count(*) from sqlite_master");
        empty = probe.ok() && probe.Step() && probe.Int(0) == 0;
    }
    sqlite3_close(db);
    return empty;
}

bool DBUtils::IsUsableDatabaseFile(const std::string& path) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const bool usable = opened && IsUsableDatabase(db);
    sqlite3_close(db);
    return usable;
}

bool DBUtils::Open(const std::u16string& userDbPath, const std::u16string& locationDbPath) {
    Close();
    const bool user = OpenUserDb(userDbPath);
    const bool location = OpenLocationDb(locationDbPath);
    return user && location;
}

bool DBUtils::OpenUserDb(const std::u16string& path) {
    // The user database is always a copy of the template; creating an empty one here would hide
    // a missing template and block the copy on every later start.
    const std::string userPath = U8(path);
    if (sqlite3_open_v2(userPath.c_str(), &userDb_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        spdlog::error("Cannot open the user database {}: {}", userPath, sqlite3_errmsg(userDb_));
        sqlite3_close(userDb_);
        userDb_ = nullptr;
        return false;
    }
    SetBusyWait(kBusyWaitMs);
    AddCollations(userDb_);
    if (!IsUsableDatabase(userDb_)) {
        // Reading settings from a broken file would give zeros instead of the defaults.
        spdlog::error("The user database {} is not usable: {}", userPath, sqlite3_errmsg(userDb_));
        sqlite3_close(userDb_);
        userDb_ = nullptr;
        return false;
    }
    // Other software reads this database (the INI file names its folder). With write-ahead
    // logging its readers never block our writes: in the default journal mode one open read
    // transaction held past the busy wait made the next call's row fail.
    Statement wal(userDb_, "pragma journal_mode=wal");
    if (!wal.Step() || wal.Text(0) != u"wal")
        spdlog::warn("The user database {} stays in its journal mode: {}", userPath, wal.error());
    return true;
}

bool DBUtils::OpenUserDbToRead(const std::u16string& path) {
    Close();
    const std::string userPath = U8(path);
    if (sqlite3_open_v2(userPath.c_str(), &userDb_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        spdlog::error("Cannot open the user database {} to read: {}", userPath, sqlite3_errmsg(userDb_));
        sqlite3_close(userDb_);
        userDb_ = nullptr;
        return false;
    }
    SetBusyWait(kBusyWaitMs);
    AddCollations(userDb_);
    return true;
}

bool DBUtils::OpenLocationDb(const std::u16string& path) {
    const std::string locationPath = U8(path);
    if (sqlite3_open_v2(locationPath.c_str(), &locationDb_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        spdlog::error("Cannot open the number-location database {}: {}; numbers will show no location",
                      locationPath, sqlite3_errmsg(locationDb_));
        sqlite3_close(locationDb_);
        locationDb_ = nullptr;
        return false;
    }
    Statement probe(locationDb_, "select phone from area_code limit 1");
    if (!probe.ok() || !probe.Step()) {
        spdlog::error("The number-location database {} is not usable: {}", locationPath, probe.error());
    }
    return true;
}

void DBUtils::Close() {
    if (userDb_)
        sqlite3_close(userDb_);
    if (locationDb_)
        sqlite3_close(locationDb_);
    userDb_ = locationDb_ = nullptr;
}

bool DBUtils::Exec(const char* sql) {
    return userDb_ && sqlite3_exec(userDb_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void DBUtils::RunUpgrades() {
    Exec("alter table table_sms ADD status integer default 2");
    Exec("alter table table_user ADD rmdpsd_local integer default 0");
}

// ---- reading ---------------------------------------------------------------------------------

std::vector<CTvkDataContact> DBUtils::ListContacts(bool withUnowned) {
    Statement s(userDb_, withUnowned ? "select * from table_contact where user=? or user=''"
                                     : "select * from table_contact where user=?");
    s.Bind(1, account_);
    std::vector<CTvkDataContact> out;
    while (s.Step())
        out.push_back(MapContact(s));
    if (!s.error().empty())
        spdlog::error("Cannot read the contacts: {}", s.error());
    return out;
}

std::vector<CTvkDataContact> DBUtils::FirstContactsByNameIndex(int limit) {
    Statement s(userDb_,
                "select * from table_contact where user=?1 or user=''"
                " order by nameindex collate utf16_units, id limit ?2");
    s.Bind(1, account_).Bind(2, limit);
    std::vector<CTvkDataContact> out;
    // A failure is the statement's own log line: the whole list read next says what failed.
    while (s.Step())
        out.push_back(MapContact(s));
    return out;
}

std::vector<CTvkDataContact> DBUtils::ListOwnContactsAfter(int afterId, int limit) {
    Statement s(userDb_, "select * from table_contact where user=? and id>? order by id limit ?");
    s.Bind(1, account_).Bind(2, afterId).Bind(3, limit);
    std::vector<CTvkDataContact> out;
    while (s.Step())
        out.push_back(MapContact(s));
    return out;
}

int DBUtils::CountOwnContacts() {
    Statement s(userDb_, "select count(*) from table_contact where user=?");
    s.Bind(1, account_);
    s.Step();
    return s.Int(0);
}

std::vector<CTvkDataContact> DBUtils::SearchContacts(const std::u16string& key) {
    // The key matches as typed: its own "%" and "_" are escaped, so "50%" finds "50%" only.
    Statement s(userDb_,
                "select * from table_contact where name like '%' || ?1 || '%' escape '\\'"
                " or phone like '%' || ?1 || '%' escape '\\' or nameindex like '%' || ?1 || '%' escape '\\'");
    s.Bind(1, EscapeLike(key));
    std::vector<CTvkDataContact> out;
    while (s.Step()) {
        if (s.Text(1) == account_)
            out.push_back(MapContact(s));
    }
    if (!s.error().empty())
        spdlog::error("Cannot search the contacts: {}", s.error());
    return out;
}

std::vector<CTvkDataContact> DBUtils::NamedContactsOfAccount() {
    Statement s(userDb_, "select phone, name, head from table_contact where user=? and name<>'' order by id");
    s.Bind(1, account_);
    std::vector<CTvkDataContact> out;
    while (s.Step()) {
        CTvkDataContact c;
        c.phone = s.Text(0);
        c.name = s.Text(1);
        c.head = s.Text(2);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<CTvkDataCallLog> DBUtils::QueryCallLog(const char* sql,
                                                   const std::vector<std::u16string>& texts) {
    Statement s(userDb_, sql);
    int i = 1;
    for (const auto& t : texts)
        s.Bind(i++, t);
    std::vector<CTvkDataCallLog> out;
    while (s.Step())
        out.push_back(MapCallLog(s));
    return out;
}

std::vector<CTvkDataCallLog> DBUtils::ListCallLog() {
    return QueryCallLog(
        "select *, (select id from table_note where logid=table_log.id and user=?1) from table_log"
        " where user=?1 or user='' order by id desc",
        {account_});
}

std::vector<CTvkDataCallLog> DBUtils::CallLogByDates(const std::u16string& from, const std::u16string& to) {
    return QueryCallLog(
        "select *, (select id from table_note where logid=table_log.id and user=?3) from table_log"
        " where logtime>=?1 and logtime<=?2 order by id desc",
        {from, to, account_});
}

std::vector<CTvkDataCallLog> DBUtils::CallLogByNumber(const std::u16string& number) {
    return QueryCallLog(
        "select *, (select id from table_note where logid=table_log.id and user=?2) from table_log"
        " where phone=?1 order by id desc",
        {number, account_});
}

CTvkDataCallLog DBUtils::LatestCallOfAccount() {
    Statement s(userDb_,
                "select *, (select id from table_note where logid=table_log.id and user=?1) from table_log"
                " where user=?1 order by id desc");
    s.Bind(1, account_);
    s.Step();
    return MapCallLog(s);
}

CTvkDataCallLog DBUtils::CallById(int id) {
    Statement s(userDb_,
                "select *, (select id from table_note where logid=table_log.id and user=?2) from table_log"
                " where id=?1");
    s.Bind(1, id).Bind(2, account_);
    s.Step();
    return MapCallLog(s);
}

int DBUtils::HighestCallId(const std::u16string& number) {
    Statement s(userDb_, number.empty() ? "select MAX(ID) from table_log"
                                        : "select MAX(ID) from table_log where phone=?");
    if (!number.empty())
        s.Bind(1, number);
    s.Step();
    return s.Int(0);
}

std::vector<CTvkDataSMS> DBUtils::ListSms() {
    Statement s(userDb_, "select * from table_sms where user=? or user='' order by id desc");
    s.Bind(1, account_);
    std::vector<CTvkDataSMS> out;
    while (s.Step())
        out.push_back(MapSms(s));
    return out;
}

std::vector<CTvkDataSMS> DBUtils::ListSmsBefore(int beforeId, int limit) {
    // Read along the row ids: the (user, phone) index would make each part sort every message.
    Statement s(
        userDb_,
        "select * from table_sms not indexed where (user=? or user='') and id<? order by id desc limit ?");
    s.Bind(1, account_).Bind(2, beforeId).Bind(3, limit);
    std::vector<CTvkDataSMS> out;
    while (s.Step())
        out.push_back(MapSms(s));
    return out;
}

CTvkDataSMS DBUtils::LatestSmsWithNumber(const std::u16string& number) {
    Statement s(userDb_, "select * from table_sms where user=? and phone=? order by id desc");
    s.Bind(1, account_).Bind(2, number);
    s.Step();
    CTvkDataSMS m = MapSms(s);
    m.phone = number;
    return m;
}

std::vector<CTvkDataSMS> DBUtils::ConversationSms(const std::u16string& number) {
    Statement s(userDb_, "select * from table_sms where user=? and phone=? order by id desc");
    s.Bind(1, account_).Bind(2, number);
    std::vector<CTvkDataSMS> out;
    while (s.Step())
        out.push_back(MapSms(s));
    return out;
}

std::vector<CTvkDataNote> DBUtils::NotesWithTimes(Statement& s) {
    std::vector<CTvkDataNote> out;
    const std::time_t now = Now();
    while (s.Step()) {
        CTvkDataNote n = MapNote(s);
        if (!n.notetime.empty()) {
            const long long t = LeadingInteger(n.notetime);
            if (t - now > 0)
                OnArmNoteReminder(n.id, (t - now) * 1000);
            n.notetime = FormatNoteTime(static_cast<std::time_t>(t));
        }
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<CTvkDataNote> DBUtils::QueryNotesWithTimes(const char* sql, const std::u16string& value) {
    Statement s(userDb_, sql);
    s.Bind(1, value);
    return NotesWithTimes(s);
}

std::vector<CTvkDataNote> DBUtils::ListNotes() {
    return QueryNotesWithTimes("select * from table_note where user=? order by id desc", account_);
}

std::vector<CTvkDataNote> DBUtils::ListNotesBefore(int beforeId, int limit) {
    Statement s(userDb_, "select * from table_note where user=? and id<? order by id desc limit ?");
    s.Bind(1, account_).Bind(2, beforeId).Bind(3, limit);
    return NotesWithTimes(s);
}

std::vector<CTvkDataNote> DBUtils::NotesByNumber(const std::u16string& number) {
    return QueryNotesWithTimes("select * from table_note where phone=? order by id desc", number);
}

CTvkDataNote DBUtils::NoteOfCall(int logId) {
    Statement s(userDb_, "select * from table_note where logid=? and user=?");
    s.Bind(1, logId).Bind(2, account_);
    s.Step();
    CTvkDataNote n = MapNote(s);
    n.logid = logId;
    return n;
}

CTvkDataNote DBUtils::NoteById(int id) {
    Statement s(userDb_, "select * from table_note where id=? and user=?");
    s.Bind(1, id).Bind(2, account_);
    s.Step();
    return MapNote(s);
}

std::optional<CTvkDataNote> DBUtils::ReadNote(int id) {
    Statement s(userDb_, "select * from table_note where id=? and user=?");
    s.Bind(1, id).Bind(2, account_);
    if (!s.ok())
        return std::nullopt;
    const bool row = s.Step();
    if (!row && !s.error().empty())
        return std::nullopt;
    return row ? MapNote(s) : CTvkDataNote{};
}

int DBUtils::ArmNoteReminders() {
    Statement s(userDb_, "select id, notetime from table_note where user=? and notetime<>''");
    s.Bind(1, account_);
    const std::time_t now = Now();
    int armed = 0;
    while (s.Step()) {
        const long long t = LeadingInteger(s.Text(1));
        if (t - now > 0) {
            OnArmNoteReminder(s.Int(0), (t - now) * 1000);
            ++armed;
        }
    }
    return armed;
}

CTvkDataContact DBUtils::ContactByNumber(const std::u16string& number) {
    Statement s(userDb_, "select * from table_contact where user=? and phone=?");
    s.Bind(1, account_).Bind(2, number);
    s.Step();
    CTvkDataContact c = MapContact(s);
    c.phone = number;
    return c;
}

std::vector<CTvkDataTempSMS> DBUtils::ListTemplates() {
    Statement s(userDb_, "select * from table_template order by id desc");
    std::vector<CTvkDataTempSMS> out;
    while (s.Step()) {
        CTvkDataTempSMS t;
        t.id = s.Int(0);
        t.title = s.Text(1);
        t.content = s.Text(2);
        out.push_back(std::move(t));
    }
    return out;
}

CTvkDataSet DBUtils::ReadSettings() {
    Statement s(userDb_, "select * from table_set");
    s.Step();
    // Assigned from the columns even without a row: a missing row gives "" and 0 everywhere.
    CTvkDataSet set;
    set.id = s.Int(0);
    set.fcode = s.Text(2);
    set.ccode = s.Text(3);
    set.ip_switch = s.Int(4);
    set.ip_no = s.Text(5);
    set.shortcut = s.Int(6);
    set.remind_switch = s.Int(7);
    set.proxy_ip = s.Text(8);
    set.proxy_port = s.Text(9);
    set.rec_contrl = s.Int(10);
    set.rec_auto = s.Int(11);
    return set;
}

std::vector<CTvkAccount> DBUtils::ReadAllAccounts() {
    Statement s(userDb_, "select * from table_user");
    std::vector<CTvkAccount> out;
    while (s.Step())
        out.push_back(MapAccount(s));
    return out;
}

CTvkAccount DBUtils::ReadMostRecentAccount() {
    Statement s(userDb_, "select * from table_user order by lastlogin desc");
    s.Step();
    return MapAccount(s);
}

CTvkAccount DBUtils::ReadAccount(const std::u16string& acount) {
    Statement s(userDb_, "select * from table_user where acount=?");
    s.Bind(1, acount);
    s.Step();
    return MapAccount(s);
}

// ---- writing ---------------------------------------------------------------------------------

std::u16string DBUtils::NormalisePhone(const std::u16string& number) {
    return ReplaceAll(ReplaceAll(ReplaceAll(number, u"+86", u""), u" ", u""), u"-", u"");
}

bool DBUtils::AddContact(const CTvkDataContact& contact) {
    const std::u16string phone = NormalisePhone(contact.phone);
    {
        Statement dup(userDb_, "select name from table_contact where phone=? and user=?");
        dup.Bind(1, phone).Bind(2, account_);
        dup.Step();
        if (!dup.Text(0).empty())
            return true;  // already a contact of this account
    }
    Statement s(
        userDb_,
        "insert into table_contact(user, cid, name, phone, head, email, company, home, other, updatetime,"
        " guisudi, nameindex) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, account_).Bind(2, contact.cid).Bind(3, contact.name).Bind(4, phone).Bind(5, contact.head);
    s.Bind(6, contact.email).Bind(7, contact.company).Bind(8, contact.home).Bind(9, contact.other);
    s.Bind(10, contact.updatetime).Bind(11, contact.guisudi).Bind(12, NameIndex(contact.name));
    return s.Run();
}

bool DBUtils::AddCall(const CTvkDataCallLog& call) {
    return AddCallOf(call, account_);
}

bool DBUtils::AddCallOf(const CTvkDataCallLog& call, const std::u16string& user) {
    Statement s(userDb_,
                "insert into table_log(user, name, phone, head, logtime, type, guisudi, recordid)"
                " values(?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, user).Bind(2, call.name).Bind(3, call.phone).Bind(4, call.head).Bind(5, call.logtime);
    s.Bind(6, call.type).Bind(7, call.guisudi).Bind(8, call.recordid);
    return s.Run();
}

bool DBUtils::AddNote(const CTvkDataNote& note) {
    Statement s(userDb_,
                "insert into table_note(user, name, phone, head, notetime, content, logid) values(?, ?, ?, "
                "?, ?, ?, ?)");
    s.Bind(1, account_).Bind(2, note.name).Bind(3, note.phone).Bind(4, note.head).Bind(5, note.notetime);
    s.Bind(6, note.content).Bind(7, note.logid);
    return s.Run();
}

bool DBUtils::SaveSms(const CTvkDataSMS& sms) {
    if (sms.id == -1) {
        Statement s(userDb_,
                    "insert into table_sms(user, name, phone, head, smstime, content, guisudi, status)"
                    " values(?, ?, ?, ?, ?, ?, ?, ?) ");
        s.Bind(1, account_).Bind(2, sms.name).Bind(3, sms.phone).Bind(4, sms.head).Bind(5, sms.smstime);
        s.Bind(6, sms.content).Bind(7, sms.guisudi).Bind(8, sms.status);
        return s.Run();
    }
    Statement s(userDb_, "update table_sms set status=? where id=?");
    s.Bind(1, sms.status).Bind(2, sms.id);
    return s.Run();
}

bool DBUtils::SetSmsStatusByNumber(int status, const std::u16string& number) {
    Statement s(userDb_, "update table_sms set status=? where phone=?");
    s.Bind(1, status).Bind(2, number);
    return s.Run();
}

bool DBUtils::SaveTemplate(const CTvkDataTempSMS& temp) {
    if (temp.id == -1) {
        Statement s(userDb_, "insert into table_template(title, content) values(?, ?)");
        s.Bind(1, temp.title).Bind(2, temp.content);
        return s.Run();
    }
    Statement s(userDb_, "update table_template set title=?, content=? where id=?");
    s.Bind(1, temp.title).Bind(2, temp.content).Bind(3, temp.id);
    return s.Run();
}

bool DBUtils::SaveSettings(const CTvkDataSet& set) {
    Statement s(userDb_,
                "update table_set set fcode=?, ccode=?, ip_switch=?, ip_no=?, shortcut=?, remind_switch=?,"
                " proxy_ip=?, proxy_port=?, rec_contrl=?, rec_auto=? where id=?");
    s.Bind(1, set.fcode).Bind(2, set.ccode).Bind(3, set.ip_switch).Bind(4, set.ip_no).Bind(5, set.shortcut);
    s.Bind(6, set.remind_switch).Bind(7, set.proxy_ip).Bind(8, set.proxy_port).Bind(9, set.rec_contrl);
    s.Bind(10, set.rec_auto).Bind(11, 1);
    return s.Run();
}

bool DBUtils::SaveAccount(CTvkAccount account) {
    account.lastlogin = ReadMostRecentAccount().lastlogin + 1;
    if (!ReadAccount(account.acount).acount.empty()) {
        Statement s(userDb_,
                    "update table_user set password=?, passwordlocal=?, nikename=?, company=?, rmdpsd=?,"
                    " autologin=?, lastlogin=?, rmdpsd_local=? where acount=?");
        s.Bind(1, account.password).Bind(2, account.passwordlocal).Bind(3, account.nikename);
        s.Bind(4, account.company)
            .Bind(5, account.rmdpsd)
            .Bind(6, account.autologin)
            .Bind(7, account.lastlogin);
        s.Bind(8, account.rmdpsd_local).Bind(9, account.acount);
        return s.Run();
    }
    Statement s(
        userDb_,
        "insert into table_user(acount, password, passwordlocal, nikename, company, rmdpsd, autologin,"
        " lastlogin, rmdpsd_local) values(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, account.acount)
        .Bind(2, account.password)
        .Bind(3, account.passwordlocal)
        .Bind(4, account.nikename);
    s.Bind(5, account.company).Bind(6, account.rmdpsd).Bind(7, account.autologin).Bind(8, account.lastlogin);
    s.Bind(9, account.rmdpsd_local);
    return s.Run();
}

bool DBUtils::UpdateContact(const CTvkDataContact& contact) {
    Statement s(userDb_,
                "update table_contact set name=?, phone=?, head=?, email=?, company=?, home=?, other=?,"
                " nameindex=?, guisudi=?  where id=?");
    s.Bind(1, contact.name).Bind(2, contact.phone).Bind(3, contact.head).Bind(4, contact.email);
    s.Bind(5, contact.company).Bind(6, contact.home).Bind(7, contact.other).Bind(8, NameIndex(contact.name));
    // The location follows the number: an edited number must not show the old number's city.
    s.Bind(9, contact.guisudi).Bind(10, contact.id);
    return s.Run();
}

bool DBUtils::SetCallRecording(const CTvkDataCallLog& call) {
    return SetCallRecordingOf(call, account_);
}

bool DBUtils::SetCallRecordingOf(const CTvkDataCallLog& call, const std::u16string& user) {
    Statement s(userDb_, "update table_log set recordid=?  where id=? and user=?");
    s.Bind(1, call.recordid).Bind(2, call.id).Bind(3, user);
    return s.Run();
}

bool DBUtils::UpdateNote(const CTvkDataNote& note) {
    Statement s(
        userDb_,
        "update table_note set name=?, phone=?, head=?, notetime=?, content=?  where id=? and user=?");
    s.Bind(1, note.name).Bind(2, note.phone).Bind(3, note.head).Bind(4, note.notetime).Bind(5, note.content);
    s.Bind(6, note.id).Bind(7, account_);
    return s.Run();
}

bool DBUtils::DeleteAllContacts() {
    Statement s(userDb_, "delete from table_contact where user=?");
    s.Bind(1, account_);
    const bool ok = s.Run();
    if (!ok)
        OnDbNotice(u"清空联系人出错");
    return ok;
}

bool DBUtils::DeleteContact(int id) {
    Statement s(userDb_, "delete from table_contact where id=?");
    s.Bind(1, id);
    const bool ok = s.Run();
    if (!ok)
        OnDbNotice(u"删除联系人失败");
    return ok;
}

bool DBUtils::DeleteCall(int id) {
    Statement s(userDb_, "delete from table_log where id=?");
    return s.Bind(1, id).Run();
}

bool DBUtils::DeleteSms(int id) {
    Statement s(userDb_, "delete from table_sms where id=?");
    return s.Bind(1, id).Run();
}

bool DBUtils::DeleteTemplate(int id) {
    Statement s(userDb_, "delete from table_template where id=?");
    return s.Bind(1, id).Run();
}

bool DBUtils::DeleteNote(int id) {
    Statement s(userDb_, "delete from table_note where id=?");
    return s.Bind(1, id).Run();
}

bool DBUtils::InTransaction(const std::function<void()>& body) {
    return RunInTransaction([&] {
        body();
        return true;
    });
}

bool DBUtils::RunInTransaction(const std::function<bool()>& body) {
    return BeginTransaction() && EndTransaction(body());
}

bool DBUtils::BeginTransaction() {
    return Exec("begin transaction");
}

bool DBUtils::EndTransaction(bool keep) {
    // A statement that failed on a lock or a full disk may have ended the transaction itself;
    // what followed it then ran on its own, outside any transaction.
    if (sqlite3_get_autocommit(userDb_)) {
        spdlog::error("A database transaction was rolled back: {}", LastError());
        return false;
    }
    if (keep && Exec("commit transaction"))
        return true;
    spdlog::error("A database transaction is rolled back: {}", keep ? LastError() : "a step failed");
    Exec("rollback transaction");
    return false;
}

bool DBUtils::AddContactsInTransaction(const std::vector<CTvkDataContact>& contacts) {
    // A contact whose number is already there counts as added; one the database refused
    // fails the whole batch, which is rolled back.
    return RunInTransaction([&] {
        for (const auto& c : contacts) {
            if (!AddContact(c))
                return false;
        }
        return true;
    });
}

int64_t DBUtils::LastInsertId() const {
    return userDb_ ? sqlite3_last_insert_rowid(userDb_) : 0;
}

int DBUtils::LastChanges() const {
    return userDb_ ? sqlite3_changes(userDb_) : 0;
}

std::string DBUtils::LastError() const {
    return userDb_ ? sqlite3_errmsg(userDb_) : "database not open";
}

void DBUtils::SetBusyWait(int milliseconds) {
    if (userDb_)
        sqlite3_busy_timeout(userDb_, milliseconds);
}

// ---- recordings no row names -----------------------------------------------------------------

std::vector<std::u16string> DBUtils::RecordIds() {
    Statement s(userDb_, "select recordid from table_log where recordid<>''");
    std::vector<std::u16string> out;
    while (s.Step())
        out.push_back(s.Text(0));
    return out;
}

int DBUtils::UnrecordedCallAtOrBefore(const std::u16string& phone, const std::u16string& logtime) {
    Statement s(userDb_,
                "select id from table_log where phone=? and logtime<=? and (recordid is null or recordid='')"
                " order by logtime desc, id desc limit 1");
    s.Bind(1, phone).Bind(2, logtime);
    s.Step();
    return s.Int(0);
}

bool DBUtils::LinkRecording(int id, const std::u16string& recordid) {
    Statement s(userDb_, "update table_log set recordid=? where id=?");
    s.Bind(1, recordid).Bind(2, id);
    return s.Run() && LastChanges() == 1;
}

// ---- number location -------------------------------------------------------------------------

std::u16string DBUtils::NumberLocation(const std::u16string& number) {
    const std::u16string key = NormalisePhone(number).substr(0, 7);
    Statement s(locationDb_, "select province,city,corp from area_code where phone=?");
    s.Bind(1, key);
    s.Step();
    const std::u16string province = s.Text(0), city = s.Text(1), corp = s.Text(2);
    if (province.empty() || city.empty() || corp.empty())
        return kUnknownNumber;
    std::u16string text = ReplaceAll(corp, u"中国", u"") + u"|" + province;
    if (city != province)
        text += city;
    return text;
}

std::u16string DBUtils::AreaCode(const std::u16string& number) {
    Statement s(locationDb_, "select areacode from area_code where phone=?");
    s.Bind(1, number.substr(0, 7));
    s.Step();
    return s.Text(0);
}

}  // namespace tvk

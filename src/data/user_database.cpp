#include "data/user_database.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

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

constexpr int kBusyWaitMs = 2000;

// Every table the program reads and writes; the template holds them all.
constexpr const char* kUserTables[] = {"table_contact",  "table_log", "table_sms", "table_note",
                                       "table_template", "table_set", "table_user"};

// The columns and tables added after the first databases were given out, oldest first. The
// do-not-call table is not among the tables a usable database must hold: an older file gets it
// here, and statements on it fail like any other while it cannot be made. A call's outcome has no
// default: rows logged before it was recorded keep NULL, "not known". A call's blocked flag reads
// NULL as "not blocked", which every older row was.
constexpr const char* kUpgrades[] = {
    "alter table table_sms ADD status integer default 2",
    "alter table table_user ADD rmdpsd_local integer default 0",
    "create table if not exists table_dnc(id integer PRIMARY KEY, user text DEFAULT '', phone text DEFAULT "
    "'',"
    " numkey text DEFAULT '', reason text DEFAULT '', addtime text DEFAULT '', source integer DEFAULT 0)",
    "create index if not exists idx_dnc_user_numkey on table_dnc(user, numkey)",
    "alter table table_log ADD answered integer", "alter table table_log ADD talk_seconds integer",
    "alter table table_dnc ADD blockin integer default 0",
    "alter table table_dnc ADD blocked integer default 0", "alter table table_log ADD blocked integer",
    // The report reads a range of days of one account's calls in time order: this index finds
    // them in that order (the id breaks ties of a second) and holds every column the counting
    // reads, so neither the table nor a sort is touched.
    "create index if not exists idx_log_report on table_log(user, logtime, id, type, phone, "
    "answered, talk_seconds)"};

}  // namespace

UserDatabase::~UserDatabase() {
    Close();
}

bool UserDatabase::IsUsableDatabase(sqlite3* db) {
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

bool UserDatabase::HoldsNoTables(const std::string& path) {
    sqlite3* db = nullptr;
    bool empty = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement probe(db, "select count(*) from sqlite_master");
        empty = probe.ok() && probe.Step() && probe.Int(0) == 0;
    }
    sqlite3_close(db);
    return empty;
}

bool UserDatabase::IsUsableDatabaseFile(const std::string& path) {
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const bool usable = opened && IsUsableDatabase(db);
    sqlite3_close(db);
    return usable;
}

bool UserDatabase::Connect(const std::string& path, int flags, const char* how) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        spdlog::error("Cannot open the user database {}{}: {}", path, how, sqlite3_errmsg(db_));
        Close();
        return false;
    }
    SetBusyWait(kBusyWaitMs);
    AddCollations(db_);
    return true;
}

bool UserDatabase::Open(const std::u16string& path) {
    // The user database is always a copy of the template; creating an empty one here would hide
    // a missing template and block the copy on every later start.
    const std::string userPath = U8(path);
    if (!Connect(userPath, SQLITE_OPEN_READWRITE, ""))
        return false;
    if (!IsUsableDatabase(db_)) {
        // Reading settings from a broken file would give zeros instead of the defaults.
        spdlog::error("The user database {} is not usable: {}", userPath, sqlite3_errmsg(db_));
        Close();
        return false;
    }
    // Other software reads this database (the INI file names its folder). With write-ahead
    // logging its readers never block our writes: in the default journal mode one open read
    // transaction held past the busy wait made the next call's row fail.
    Statement wal(db_, "pragma journal_mode=wal");
    if (!wal.Step() || wal.Text(0) != u"wal")
        spdlog::warn("The user database {} stays in its journal mode: {}", userPath, wal.error());
    return true;
}

bool UserDatabase::OpenToRead(const std::u16string& path) {
    return Connect(U8(path), SQLITE_OPEN_READONLY, " to read");
}

void UserDatabase::Close() {
    // A failed open leaves a handle too: it holds the error text until closed.
    sqlite3_close(db_);
    db_ = nullptr;
}

bool UserDatabase::Exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void UserDatabase::RunUpgrades() {
    for (const char* upgrade : kUpgrades)
        Exec(upgrade);
}

bool UserDatabase::HasColumn(const char* table, const char* column) const {
    Statement s(db_, "select count(*) from pragma_table_info(?) where name=?");
    s.Bind(1, U16(table)).Bind(2, U16(column));
    s.Step();
    return s.Int(0) == 1;
}

Statement UserDatabase::Prepare(std::string_view sql) const {
    Statement s(db_, sql);
    s.BindIfPresent(":account", account_);
    return s;
}

bool UserDatabase::InTransaction(const std::function<void()>& body) {
    return RunInTransaction([&] {
        body();
        return true;
    });
}

bool UserDatabase::RunInTransaction(const std::function<bool()>& body) {
    return BeginTransaction() && EndTransaction(body());
}

bool UserDatabase::BeginTransaction() {
    return Exec("begin transaction");
}

bool UserDatabase::EndTransaction(bool keep) {
    // A statement that failed on a lock or a full disk may have ended the transaction itself;
    // what followed it then ran on its own, outside any transaction.
    if (sqlite3_get_autocommit(db_)) {
        spdlog::error("A database transaction was rolled back: {}", LastError());
        return false;
    }
    if (keep && Exec("commit transaction"))
        return true;
    spdlog::error("A database transaction is rolled back: {}", keep ? LastError() : "a step failed");
    Exec("rollback transaction");
    return false;
}

int64_t UserDatabase::LastInsertId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int UserDatabase::LastChanges() const {
    return db_ ? sqlite3_changes(db_) : 0;
}

std::string UserDatabase::LastError() const {
    return db_ ? sqlite3_errmsg(db_) : "database not open";
}

void UserDatabase::SetBusyWait(int milliseconds) {
    if (db_)
        sqlite3_busy_timeout(db_, milliseconds);
}

}  // namespace tvk

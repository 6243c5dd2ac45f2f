#pragma once
// UserDatabase: one connection to the user database (contacts, call log, SMS, notes, templates,
// settings, accounts) and what holds for every table on it: opening, the upgrades of older files,
// transactions, the busy wait, what the last statement did, and the account scope — the current
// account and the rules of account_scope.h that say which rows each query sees. The tables
// (contacts_table.h and its neighbours) compose their statements on it.
//
// The program's connection is opened read-write on the UI thread; a second, read-only one reads on
// a worker thread (the contacts list) and is used on that thread only.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/statement.h"

namespace tvk {

class UserDatabase {
  public:
    UserDatabase() = default;
    ~UserDatabase();
    UserDatabase(const UserDatabase&) = delete;
    UserDatabase& operator=(const UserDatabase&) = delete;

    // Opens the user database read-write. It must exist (it is a copy of the template) and hold
    // every table; it is switched to write-ahead logging. True when it opened.
    bool Open(const std::u16string& path);
    // A second, read-only connection to a user database another connection keeps open, for
    // reading on a worker thread: with write-ahead logging it neither waits for nor blocks that
    // one's writes. Only reading works on it. True when it opened.
    bool OpenToRead(const std::u16string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // The upgrade statements that bring older user databases up to date. A column that is
    // already there makes its statement fail, which changes nothing.
    void RunUpgrades();
    // Whether `table` has `column` (a database an upgrade has not reached lacks the column the
    // upgrade adds).
    bool HasColumn(const char* table, const char* column) const;

    // ---- the account scope ----
    // The current account: what new rows record as their owner, and the ":account" of the rules.
    const std::u16string& Account() const { return account_; }
    void SetAccount(std::u16string account) { account_ = std::move(account); }
    // A statement on this connection, with ":account" bound to the current account when the
    // statement names it.
    Statement Prepare(std::string_view sql) const;

    // ---- transactions ----
    // Runs `body` between "begin transaction" and "commit transaction"; false (body not run)
    // when the transaction could not begin, and false, with everything the body did rolled
    // back, when the commit fails or a failing statement ended the transaction early.
    bool InTransaction(const std::function<void()>& body);
    // The same, for a body that can fail: false from the body rolls everything back.
    bool RunInTransaction(const std::function<bool()>& body);
    // The two ends of RunInTransaction, for work spread over several turns of the UI loop (a
    // large restore). Begin: false when the transaction could not begin. End: commits when
    // `keep` and no failing statement ended the transaction early, else rolls back; true when
    // committed.
    bool BeginTransaction();
    bool EndTransaction(bool keep);

    // What the last statement on this connection did: the id of the row it inserted, the rows
    // it changed, its error text.
    int64_t LastInsertId() const;
    int LastChanges() const;
    std::string LastError() const;
    // How long a write waits for another program's lock before it fails (2 s unless set).
    void SetBusyWait(int milliseconds);

    // True when the file opens as an SQLite database that holds every table of the user database.
    static bool IsUsableDatabaseFile(const std::string& path);
    // True when the file is an SQLite database with no tables at all (a 0-byte file is one):
    // it holds nothing that could be lost by replacing it.
    static bool HoldsNoTables(const std::string& path);

  private:
    static bool IsUsableDatabase(sqlite3* db);
    // Opens the file with `flags` (`how` ends the log line of a failure), with the busy wait and
    // the collations every statement may use.
    bool Connect(const std::string& path, int flags, const char* how);
    bool Exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::u16string account_;
};

}  // namespace tvk

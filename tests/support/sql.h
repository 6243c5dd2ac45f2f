#pragma once
// Reads one value with a connection of its own: what another program would see in the file.
#include <sqlite3.h>

#include <string>

namespace tvk::test {

// The first column of the first row as text ("" for NULL or no row, "<error>" when the SQL fails).
inline std::string QueryScalar(const std::string& dbPath, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open(dbPath.c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        out = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                  ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                  : (rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : "<error>");
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return out;
}

// Another program's connection to a database, for holding it open in a transaction.
class OtherConnection {
  public:
    explicit OtherConnection(const std::string& dbPath) { sqlite3_open(dbPath.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    // True when every statement ran.
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace tvk::test

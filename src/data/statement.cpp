/*
 * Wraps one sqlite3_stmt: it is prepared in the constructor, bound by index or by name, stepped,
 * and its current row's columns are read. A failure at any stage is kept in error_ and turns later
 * calls into no-ops. A null stmt_ skips binds and reads, and done_ stops Step, so a caller can
 * chain binds and check only Run's result. done_ also marks the end of the rows, after which the
 * column readers return empty values.
 */
#include "data/statement.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    if (!db) {
        error_ = "database not open";
        return;
    }
    // The length is passed so a string_view with no terminating null is read only to its end.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = sqlite3_errmsg(db);
        stmt_ = nullptr;
        spdlog::warn("Database statement not prepared: {} ({})", error_, sql);
    }
}

Statement::~Statement() {
    // sqlite3_finalize accepts a null handle, so a failed or moved-from statement is destroyed
    // without a check.
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), error_(std::move(other.error_)), done_(other.done_) {
    other.stmt_ = nullptr;
    // The moved-from object is left with no statement and marked done, so its destructor and any
    // call on it do nothing.
    other.done_ = true;
}

Statement& Statement::Bind(int index, std::u16string_view text) {
    if (stmt_) {
        const std::string u8 = Utf16ToUtf8(text);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u8 is freed when
        // this call returns.
        sqlite3_bind_text(stmt_, index, u8.data(), static_cast<int>(u8.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

Statement& Statement::Bind(int index, int value) {
    if (stmt_)
        sqlite3_bind_int(stmt_, index, value);
    return *this;
}

int Statement::ParameterIndex(const char* name) {
    if (!stmt_)
        return 0;
    const int index = sqlite3_bind_parameter_index(stmt_, name);
    // Only the first missing name is recorded. done_ then makes Step return false, and Run reports
    // the failure through error_.
    if (index == 0 && !done_) {
        error_ = std::string("no parameter ") + name;
        done_ = true;  // it never runs with the value left out
        spdlog::error("Database statement has no parameter {} ({})", name, sqlite3_sql(stmt_));
    }
    return index;
}

Statement& Statement::Bind(const char* name, std::u16string_view text) {
    if (const int index = ParameterIndex(name))
        Bind(index, text);
    return *this;
}

Statement& Statement::Bind(const char* name, int value) {
    if (const int index = ParameterIndex(name))
        Bind(index, value);
    return *this;
}

Statement& Statement::Bind64(const char* name, int64_t value) {
    if (const int index = ParameterIndex(name))
        sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::BindNull(const char* name) {
    if (const int index = ParameterIndex(name))
        sqlite3_bind_null(stmt_, index);
    return *this;
}

Statement& Statement::BindIfPresent(const char* name, std::u16string_view text) {
    // Unlike the named Bind, a name the statement lacks is not an error here.
    if (const int index = stmt_ ? sqlite3_bind_parameter_index(stmt_, name) : 0)
        Bind(index, text);
    return *this;
}

bool Statement::Step() {
    if (!stmt_ || done_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    // Every result other than a row ends the statement, SQLITE_DONE included; only real errors set
    // error_.
    done_ = true;
    if (rc != SQLITE_DONE) {
        error_ = sqlite3_errmsg(db_);
        // The statement's text holds no values (they are bound), so it can be logged.
        spdlog::error("Database statement failed: {} ({})", error_, sqlite3_sql(stmt_));
    }
    return false;
}

bool Statement::Reset() {
    // Refusing the reset keeps a failed statement failed, including one with a missing parameter.
    if (!stmt_ || !error_.empty())
        return false;
    sqlite3_reset(stmt_);
    done_ = false;
    return true;
}

bool Statement::Run() {
    while (Step()) {
    }
    // A false from Step covers both the end of the rows and a failure; error_ tells the two apart.
    return stmt_ && error_.empty();
}

std::string_view Statement::Utf8(int column) const {
    // done_ means there is no current row, so reads after the end return empty values.
    if (!stmt_ || done_ || column >= sqlite3_column_count(stmt_))
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string_view();
}

std::u16string Statement::Text(int column) const {
    if (!stmt_ || done_ || column >= sqlite3_column_count(stmt_))
        return {};
    // The stored UTF-8, decoded here: SQLite's own UTF-16 form costs an allocation under its
    // memory lock per column, which is most of the time of reading a large list.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!p)
        return {};
    return Utf8ToUtf16Lossy(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))));
}

int Statement::Int(int column) const {
    if (!stmt_ || done_ || column >= sqlite3_column_count(stmt_))
        return 0;
    return sqlite3_column_int(stmt_, column);
}

int64_t Statement::Int64(int column) const {
    if (!stmt_ || done_ || column >= sqlite3_column_count(stmt_))
        return 0;
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::IsNull(int column) const {
    if (!stmt_ || done_ || column >= sqlite3_column_count(stmt_))
        return true;
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int Statement::ColumnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

}  // namespace tvk

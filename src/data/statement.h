#pragma once
// A prepared SQLite statement that lives for one operation. Values are always bound, never
// pasted into the SQL text, so no value can change what a statement does.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tvk {

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }

    // Parameters are numbered from 1 in the order of the "?" in the text.
    Statement& Bind(int index, std::u16string_view text);
    Statement& Bind(int index, int value);
    // Parameters named in the text (":phone"). A name the statement does not have is a mistake in
    // the program: the statement then fails instead of running with the value left out.
    Statement& Bind(const char* name, std::u16string_view text);
    Statement& Bind(const char* name, int value);
    // 64-bit integers (event ids, Unix times) and NULL (a value not known).
    Statement& Bind64(const char* name, int64_t value);
    Statement& BindNull(const char* name);
    // The same for a parameter some statements have and others not (the account of a scope).
    Statement& BindIfPresent(const char* name, std::u16string_view text);

    // One step: true while a row is available.
    bool Step();
    // Runs to the end; true when the statement finished without error.
    bool Run();
    // Makes the statement ready to run again, its values bound anew (a batch of inserts prepares
    // once). False for a statement that failed: it stays failed.
    bool Reset();

    // Column readers: a NULL text reads as "", a NULL or non-numeric integer as 0.
    std::u16string Text(int column) const;
    // The stored UTF-8 bytes as they are, valid until the next Step (a reader of a million rows
    // that compares and keys texts without converting each).
    std::string_view Utf8(int column) const;
    int Int(int column) const;
    int64_t Int64(int column) const;
    // True when the column of the current row is NULL.
    bool IsNull(int column) const;
    int ColumnCount() const;

  private:
    int ParameterIndex(const char* name);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
    bool done_ = false;
};

}  // namespace tvk

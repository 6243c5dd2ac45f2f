#pragma once
// A prepared SQLite statement that lives for one operation. Values are always bound, never
// pasted into the SQL text, so no value can change what a statement does.
#include <sqlite3.h>

#include <string>
#include <string_view>

namespace tvk {

class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    const std::string& error() const { return error_; }

    // Parameters are numbered from 1 in the order of the "?" in the text.
    Statement& Bind(int index, std::u16string_view text);
    Statement& Bind(int index, int value);

    // One step: true while a row is available.
    bool Step();
    // Runs to the end; true when the statement finished without error.
    bool Run();

    // Column readers: a NULL text reads as "", a NULL or non-numeric integer as 0.
    std::u16string Text(int column) const;
    int Int(int column) const;
    int ColumnCount() const;

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string error_;
    bool done_ = false;
};

}  // namespace tvk

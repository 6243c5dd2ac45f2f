#pragma once
// LocationDatabase: the read-only number-location database (table area_code: a mobile prefix of
// seven digits with its province, city, carrier and area code). Without it every number reads as
// unknown and has no area code.
#include <sqlite3.h>

#include <string>

namespace tvk {

class LocationDatabase {
  public:
    LocationDatabase() = default;
    ~LocationDatabase();
    LocationDatabase(const LocationDatabase&) = delete;
    LocationDatabase& operator=(const LocationDatabase&) = delete;

    // Opens it read-only; true when it opened (a file without the table still opens, and says
    // so in the log).
    bool Open(const std::u16string& path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // carrier without "中国" + "|" + province (+ city when it differs), or "未知号码"; the number
    // is normalised first.
    std::u16string Describe(const std::u16string& number);
    // The area code of a mobile prefix, keyed by the first seven characters as passed.
    std::u16string AreaCode(const std::u16string& number);

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace tvk

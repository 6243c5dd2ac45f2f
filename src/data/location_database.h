#pragma once
// LocationDatabase: the read-only number-location database (table area_code: a mobile prefix of
// seven digits with its province, city, carrier and area code). Without it every number reads as
// unknown and has no area code. Fixed-line numbers are not in the table: a FixedLineLookup given
// by the program answers for them.
#include <sqlite3.h>

#include <functional>
#include <string>

namespace tvk {

// The area code ("0755") and place ("广东深圳") of a fixed-line number in any written form; both
// empty when the number is none or its area is unknown.
struct FixedLineAnswer {
    std::u16string areaCode;
    std::u16string place;
};
using FixedLineLookup = std::function<FixedLineAnswer(const std::u16string& number)>;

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

    // Where numbers the mobile table does not know are asked next.
    void SetFixedLineLookup(FixedLineLookup lookup) { fixedLine_ = std::move(lookup); }

    // carrier without "中国" + "|" + province (+ city when it differs); for a fixed-line number
    // "固话|" + its place ("固话|广东深圳"); else "未知号码". The number is normalised first.
    std::u16string Describe(const std::u16string& number);
    // The area code of a mobile prefix, keyed by the first seven characters as passed.
    std::u16string AreaCode(const std::u16string& number);
    // The area code of a fixed-line number in any written form ("0755"), empty when unknown.
    std::u16string FixedLineAreaCode(const std::u16string& number) const;

  private:
    sqlite3* db_ = nullptr;
    FixedLineLookup fixedLine_;
};

}  // namespace tvk

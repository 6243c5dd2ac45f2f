#include "data/location_database.h"

#include "common/log.h"
#include "common/text.h"
#include "data/records.h"
#include "data/statement.h"

namespace tvk {
namespace {

constexpr const char16_t* kUnknownNumber = u"未知号码";
// Where the carrier stands in a mobile's location text, a fixed line says what it is.
constexpr const char16_t* kFixedLineMark = u"固话|";

}  // namespace

LocationDatabase::~LocationDatabase() {
    Close();
}

bool LocationDatabase::Open(const std::u16string& path) {
    Close();
    const std::string locationPath = U8(path);
    if (sqlite3_open_v2(locationPath.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        spdlog::error("Cannot open the number-location database {}: {}; numbers will show no location",
                      locationPath, sqlite3_errmsg(db_));
        Close();
        return false;
    }
    // Nothing writes this file while the program runs, so the connection keeps its read lock
    // once taken: a lookup then skips the lock, the check for a journal and the re-read of the
    // file's header that each lookup otherwise costs (an import of many contacts makes one per
    // number).
    sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    Statement probe(db_, "select phone from area_code limit 1");
    if (!probe.ok() || !probe.Step()) {
        spdlog::error("The number-location database {} is not usable: {}", locationPath, probe.error());
    }
    return true;
}

void LocationDatabase::Close() {
    sqlite3_close(db_);
    db_ = nullptr;
}

std::u16string LocationDatabase::Describe(const std::u16string& number) {
    const std::u16string key = NormalisePhone(number).substr(0, 7);
    Statement s(db_, "select province, city, corp from area_code where phone=:phone");
    s.Bind(":phone", key);
    s.Step();
    const std::u16string province = s.Text(0), city = s.Text(1), corp = s.Text(2);
    if (province.empty() || city.empty() || corp.empty()) {
        if (fixedLine_) {
            if (const FixedLineAnswer fixed = fixedLine_(number); !fixed.place.empty())
                return kFixedLineMark + fixed.place;
        }
        return kUnknownNumber;
    }
    std::u16string text = ReplaceAll(corp, u"中国", u"") + u"|" + province;
    if (city != province)
        text += city;
    return text;
}

std::u16string LocationDatabase::AreaCode(const std::u16string& number) {
    Statement s(db_, "select areacode from area_code where phone=:phone");
    s.Bind(":phone", number.substr(0, 7));
    s.Step();
    return s.Text(0);
}

std::u16string LocationDatabase::FixedLineAreaCode(const std::u16string& number) const {
    return fixedLine_ ? fixedLine_(number).areaCode : u"";
}

}  // namespace tvk

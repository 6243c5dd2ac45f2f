#include "data/location_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "common/text.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

// A small location table that shows each rule of the look-up.
class NumberLocationTest : public testing::Test {
  protected:
    void SetUp() override {
        const std::string path = dir_.file("loc.db");
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        ASSERT_EQ(
            sqlite3_exec(raw,
                         "create table area_code(phone text primary key, province, city, corp, areacode);"
                         "insert into area_code values('1380013','北京','北京','中国移动','010');"
                         "insert into area_code values('1301234','广东','深圳','中国联通','0755');"
                         "insert into area_code values('1700000','上海','上海','蜗牛移动','021');"
                         "insert into area_code values('1990000','江苏','','中国电信','025');"
                         "insert into area_code values('138','x','y','中国移动','099');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(raw);
        ASSERT_TRUE(db_.Open(U16(path)));
    }
    test::TempDir dir_;
    LocationDatabase db_;
};

TEST_F(NumberLocationTest, LocationTextFollowsTheRows) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"13800138000", u"移动|北京"},
        {u"+86 138 0013 8000", u"移动|北京"},  // "+86", blanks and dashes removed first
        {u"+86-138-0013-8000", u"移动|北京"},
        {u"13012345678", u"联通|广东深圳"},
        {u"17000001234", u"蜗牛移动|上海"},  // a carrier without 中国 stays whole
        {u"19900001234", u"未知号码"},       // an empty city gives no partial text
        {u"138", u"移动|xy"},                // short numbers use all their characters
        {u"01062345678", u"未知号码"},       // fixed-line numbers are not in the table, and
                                             // nothing else is asked here
        {u"", u"未知号码"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(db_.Describe(number), text) << U8(number);
}

TEST_F(NumberLocationTest, AreaCodeUsesTheNumberAsPassed) {
    EXPECT_EQ(db_.AreaCode(u"13800138000"), u"010");
    EXPECT_EQ(db_.AreaCode(u"13012345678"), u"0755");
    EXPECT_EQ(db_.AreaCode(u"+8613800138000"), u"");  // key +861380
    EXPECT_EQ(db_.AreaCode(u"138"), u"099");
    EXPECT_EQ(db_.AreaCode(u"02162345678"), u"");
}

// Numbers the table does not know go to the fixed-line look-up; the table's rows come first.
TEST_F(NumberLocationTest, UnknownNumbersAskTheFixedLineLookup) {
    std::vector<std::u16string> asked;
    db_.SetFixedLineLookup([&](const std::u16string& number) {
        asked.push_back(number);
        return number == u"0755-12345678" ? FixedLineAnswer{u"0755", u"广东深圳"} : FixedLineAnswer{};
    });
    EXPECT_EQ(db_.Describe(u"0755-12345678"), u"固话|广东深圳");
    EXPECT_EQ(db_.Describe(u"13800138000"), u"移动|北京");
    EXPECT_EQ(db_.Describe(u"19900001234"), u"未知号码");  // not a fixed line either
    EXPECT_EQ(db_.FixedLineAreaCode(u"0755-12345678"), u"0755");
    EXPECT_EQ(db_.FixedLineAreaCode(u"65529988"), u"");
    EXPECT_EQ(asked,
              (std::vector<std::u16string>{u"0755-12345678", u"19900001234", u"0755-12345678", u"65529988"}));
}

// The shipped database.
TEST(ShippedLocationDb, KnowsWellKnownPrefixes) {
    LocationDatabase db;
    ASSERT_TRUE(db.Open(U16(test::LocationDbPath()))) << test::LocationDbPath();
    EXPECT_EQ(db.Describe(u"13800138000"), u"移动|北京");
    EXPECT_EQ(db.AreaCode(u"13800138000"), u"010");
    EXPECT_EQ(db.Describe(u"+86 138 0013 8000"), u"移动|北京");
    EXPECT_EQ(db.Describe(u"01062345678"), u"未知号码");
}

}  // namespace
}  // namespace tvk

// The do-not-call list: its keys and patterns, the table's rules (every written form of a number
// finds its entry, a number already there keeps its first entry, only an explicit removal takes it
// off, each account sees its own list), and older databases gaining the table.
#include "data/do_not_call_table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/db_fixture.h"

namespace tvk {
namespace {

TEST(DoNotCallKey, NumbersAndPatterns) {
    struct Case {
        const char16_t* text;
        const char16_t* key;  // nullptr: no key
    } cases[] = {
        {u"138 0013 8000", u"13800138000"},
        {u"+86 138-0013-8000", u"13800138000"},
        {u"(010) 6552 9988", u"1065529988"},
        {u"400*", u"400*"},
        {u"400-*", u"400*"},
        {u"95*", u"95*"},
        {u"010-*", u"10*"},  // the trunk 0 goes as in every key of that area
        {u"+86 400*", u"400*"},
        {u"138*80 00", u"138*8000"},
        {u"*8000", u"*8000"},
        {u"1**2", u"1*2"},
        {u"电话", nullptr},
        {u"*", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        const auto key = DoNotCallKey(c.text);
        if (!c.key) {
            EXPECT_FALSE(key) << U8(c.text);
        } else {
            ASSERT_TRUE(key) << U8(c.text);
            EXPECT_EQ(*key, c.key) << U8(c.text);
        }
    }
}

TEST(DoNotCallKey, PatternsMatchKeys) {
    struct Case {
        const char16_t* key;
        const char16_t* pattern;
        bool match;
    } cases[] = {
        {u"4008123456", u"400*", true},
        {u"4108123456", u"400*", false},
        {u"95588", u"95*", true},
        {u"13800138000", u"138*8000", true},
        {u"13800138001", u"138*8000", false},
        {u"13800138000", u"*8000", true},
        {u"400", u"400*", true},
        {u"40", u"400*", false},
        {u"13800138000", u"13800138000", true},
        {u"1380013800", u"13800138000", false},
        {u"12342", u"1*2", true},
        {u"12343", u"1*2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.key, c.pattern), c.match) << U8(c.key) << " " << U8(c.pattern);
}

class DoNotCall : public test::DbTest {};

TEST_F(DoNotCall, EveryWrittenFormFindsItsEntryAndTheFirstEntryStays) {
    DoNotCallTable& t = db_.DoNotCall();
    EXPECT_EQ(t.Add(u"138 0013 8000", u"asked not to be called", DoNotCallSource::kOutcome, 1765700000),
              DoNotCallTable::Added::kAdded);
    EXPECT_EQ(t.Add(u"400*", u"service lines", DoNotCallSource::kByHand, 1765700001),
              DoNotCallTable::Added::kAdded);
    // Another form of a number already there, and an import of it, keep the first entry.
    EXPECT_EQ(t.Add(u"+8613800138000", u"import", DoNotCallSource::kImport, 1765700002),
              DoNotCallTable::Added::kAlreadyThere);
    EXPECT_EQ(t.Add(u"电话", u"", DoNotCallSource::kImport, 1765700002), DoNotCallTable::Added::kInvalid);

    for (const char16_t* n :
         {u"13800138000", u"0086 138-0013-8000", u"013800138000", u"4008123456", u"400-812-3456"})
        EXPECT_TRUE(t.Contains(n)) << U8(n);
    for (const char16_t* n : {u"13800138001", u"4108123456", u"95588"})
        EXPECT_FALSE(t.Contains(n)) << U8(n);

    const auto found = t.Find(u"+86 138 0013 8000");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, u"138 0013 8000");
    EXPECT_EQ(found->reason, u"asked not to be called");
    EXPECT_EQ(found->source, DoNotCallSource::kOutcome);
    EXPECT_FALSE(found->added.empty());
    ASSERT_EQ(t.List().size(), 2u);

    // The same set in memory answers as the table does.
    const DoNotCallSet set(t.List());
    EXPECT_TRUE(set.Contains(u"0086 13800138000"));
    EXPECT_TRUE(set.Contains(u"4001234567"));
    EXPECT_FALSE(set.Contains(u"13900139000"));

    // Removal by any form of the number; a pattern by its own text.
    EXPECT_EQ(t.Remove(u"+86 13800138000"), 1);
    EXPECT_FALSE(t.Contains(u"13800138000"));
    EXPECT_EQ(t.Remove(u"400-*"), 1);
    EXPECT_EQ(t.Remove(u"400*"), 0);
    EXPECT_TRUE(t.List().empty());
}

TEST_F(DoNotCall, EachAccountSeesItsOwnList) {
    DoNotCallTable& t = db_.DoNotCall();
    db_.UserDb().SetAccount(u"13900000001");
    ASSERT_EQ(t.Add(u"13800138000", u"", DoNotCallSource::kByHand, 1), DoNotCallTable::Added::kAdded);
    db_.UserDb().SetAccount(u"13900000002");
    EXPECT_FALSE(t.Contains(u"13800138000"));
    EXPECT_EQ(t.Remove(u"13800138000"), 0);
    db_.UserDb().SetAccount(u"13900000001");
    EXPECT_TRUE(t.Contains(u"13800138000"));
    EXPECT_EQ(Scalar("select user||'|'||phone||'|'||numkey||'|'||source from table_dnc"),
              "13900000001|13800138000|13800138000|0");
}

// The blocklist is the same list: blocking a number already on it flags its one entry (its reason
// and source kept); unblocking clears the flag, and takes off only an entry that was there to block.
TEST_F(DoNotCall, BlockingFlagsTheOneEntryAndUnblockingKeepsWhatWasNotCallOnly) {
    DoNotCallTable& t = db_.DoNotCall();
    ASSERT_EQ(t.Add(u"13900139000", u"asked not to be called", DoNotCallSource::kOutcome, 1),
              DoNotCallTable::Added::kAdded);
    EXPECT_FALSE(t.FindBlocking(u"13900139000"));
    EXPECT_EQ(t.Block(u"+86 139-0013-9000", u"harassing", 2), DoNotCallTable::Added::kAdded);
    EXPECT_EQ(t.Block(u"13900139000", u"", 3), DoNotCallTable::Added::kAlreadyThere);
    EXPECT_EQ(t.Block(u"95*", u"banks", 4), DoNotCallTable::Added::kAdded);
    EXPECT_EQ(t.Block(u"号码", u"", 5), DoNotCallTable::Added::kInvalid);
    ASSERT_EQ(t.List().size(), 2u);

    const auto both = t.FindBlocking(u"013900139000");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->reason, u"asked not to be called");
    EXPECT_EQ(both->source, DoNotCallSource::kOutcome);
    EXPECT_TRUE(both->blocksIncoming);
    const auto pattern = t.FindBlocking(u"95588");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->number, u"95*");
    EXPECT_EQ(pattern->source, DoNotCallSource::kBlocklist);
    EXPECT_FALSE(t.FindBlocking(u"13800138000"));

    ASSERT_TRUE(t.CountBlocked(pattern->id));
    ASSERT_TRUE(t.CountBlocked(pattern->id));
    const auto blocklist = t.Blocklist();
    ASSERT_EQ(blocklist.size(), 2u);
    EXPECT_EQ(blocklist[1].blockedCalls, 2);
    EXPECT_EQ(blocklist[1].reason, u"banks");
    EXPECT_FALSE(blocklist[1].added.empty());

    EXPECT_EQ(t.Unblock(u"139 0013 9000"), 1);
    EXPECT_FALSE(t.FindBlocking(u"13900139000"));
    EXPECT_TRUE(t.Contains(u"13900139000"));  // still not to be called
    EXPECT_EQ(t.Unblock(u"95*"), 1);
    EXPECT_FALSE(t.Contains(u"95588"));  // it was there only to be blocked
    EXPECT_EQ(t.Unblock(u"95*"), 0);
    EXPECT_EQ(t.List().size(), 1u);
}

// A call log row keeps whether the call was blocked; rows written before (NULL) read as not.
TEST_F(DoNotCall, CallLogRowsKeepTheBlockedFlag) {
    CTvkDataCallLog rejected = Call(u"4008123456", kCallFixedIn);
    rejected.blocked = kBlockedRejected;
    ASSERT_TRUE(db_.CallLog().Add(rejected));
    ASSERT_TRUE(db_.CallLog().Add(Call(u"62345678", kCallFixedIn)));
    EXPECT_EQ(Scalar("select group_concat(ifnull(blocked, 'null'), ',') from table_log"), "1,null");
    const auto rows = db_.CallLog().List();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].blocked, kNotBlocked);
    EXPECT_EQ(rows[1].blocked, kBlockedRejected);
}

TEST(DoNotCallUpgrade, AnOlderDatabaseGainsTheTableOnce) {
    test::TempDir dir;
    const std::string path = dir.file("old.db");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    ASSERT_EQ(sqlite3_exec(raw, test::kSchemaBeforeUpgrades, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    for (int run = 0; run < 2; ++run) {
        DBUtils db;
        ASSERT_TRUE(db.UserDb().Open(U16(path)));
        db.UserDb().RunUpgrades();
        EXPECT_EQ(db.DoNotCall().Add(u"95588", u"", DoNotCallSource::kByHand, 1),
                  run == 0 ? DoNotCallTable::Added::kAdded : DoNotCallTable::Added::kAlreadyThere);
    }
    EXPECT_EQ(test::QueryScalar(path, "select count(*) from sqlite_master where name='table_dnc'"), "1");
    EXPECT_EQ(test::QueryScalar(path, "select count(*) from table_dnc"), "1");
    // The columns of the blocklist came too, and an old call log reads as nothing blocked.
    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(path)));
    db.UserDb().RunUpgrades();
    EXPECT_EQ(db.DoNotCall().Block(u"95588", u"", 2), DoNotCallTable::Added::kAdded);
    EXPECT_TRUE(db.DoNotCall().FindBlocking(u"95588"));
    EXPECT_TRUE(db.UserDb().HasColumn("table_log", "blocked"));
}

}  // namespace
}  // namespace tvk

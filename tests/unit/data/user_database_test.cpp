/*
 * Tests the user database at the level of the whole file. A batch runs inside a transaction that
 * is rolled back when the callback returns false. The database is opened in write-ahead-log mode.
 * A file built from the pre-upgrade schema gains its new columns, defaults and index when
 * RunUpgrades is called. The old databases are written with raw sqlite3 calls rather than through
 * DBUtils, so the starting schema is exactly the pre-upgrade text, and each DBUtils in the loops
 * reopens the file afresh.
 */
#include "data/user_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

// A batch that fails part-way leaves nothing behind.
TEST_F(DbTest, FailedBatchIsRolledBackWhole) {
    db_.UserDb().SetAccount(u"A");
    // The callback's return value decides the outcome: the Add has already run inside the
    // transaction, and returning false must undo it.
    EXPECT_FALSE(db_.UserDb().RunInTransaction([&] {
        db_.Contacts().Add(Contact(u"甲", u"1"));
        return false;
    }));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    // The same insert with a true result commits, which shows the count of zero above came from
    // the rollback and not from an Add that did nothing.
    EXPECT_TRUE(db_.UserDb().RunInTransaction([&] { return db_.Contacts().Add(Contact(u"甲", u"1")); }));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "1");
}

// Other programs read the database (its folder is published for them): with write-ahead
// logging their reads never block the program's writes.
TEST_F(DbTest, DatabaseIsOpenedInWriteAheadLogMode) {
    EXPECT_EQ(Scalar("pragma journal_mode"), "wal");
}

// A database made before the status and rmdpsd_local columns existed.
TEST(DbUpgrade, OldDatabaseGainsBothColumnsWithDefaultsOnce) {
    test::TempDir dir;
    const std::string path = dir.file("old.db");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    // The old rows are written before any upgrade, so the test can check that the new columns'
    // defaults reach rows that already exist.
    ASSERT_EQ(sqlite3_exec(raw,
                           (std::string(test::kSchemaBeforeUpgrades) +
                            "insert into table_sms(phone) values('100');"
                            "insert into table_user(acount, lastlogin) values('A', 1);")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    // Reads the schema through a separate raw connection and joins every CREATE statement with
    // ';', so text checks can look for the column definitions that RunUpgrades added.
    auto schema = [&] {
        sqlite3* r = nullptr;
        sqlite3_open(path.c_str(), &r);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(r, "select group_concat(sql, ';') from sqlite_master", -1, &st, nullptr);
        sqlite3_step(st);
        std::string s = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(r);
        return s;
    };
    // Two full open-and-upgrade cycles, each with its own DBUtils, stand in for two program
    // starts; the second must find the columns present and add nothing.
    for (int run = 0; run < 2; ++run) {
        DBUtils db;
        ASSERT_TRUE(db.UserDb().Open(U16(path)));
        db.UserDb().RunUpgrades();
    }
    const std::string after = schema();
    EXPECT_NE(after.find("status integer default 2"), std::string::npos) << after;
    EXPECT_NE(after.find("rmdpsd_local integer default 0"), std::string::npos) << after;
    // The second start added nothing more.
    EXPECT_EQ(after.find("status integer default 2"), after.rfind("status integer default 2"));

    // This open is not followed by RunUpgrades, so the read relies on the columns the earlier runs
    // left in the file.
    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(path)));
    EXPECT_EQ(db.Users().Read(u"A").rmdpsd_local, 0);
    sqlite3_open(path.c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "select status from table_sms", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite fills an added column's default into existing rows, so the row inserted before the
    // upgrade reads 2.
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// A call log kept before each call's outcome was recorded: every row stays, and its outcome
// reads as unknown (NULL), not as "missed, 0 seconds", so counts of answered calls stay exact.
TEST(DbUpgrade, OldCallLogKeepsEveryRowWithAnUnknownOutcome) {
    test::TempDir dir;
    const std::string path = dir.file("old.db");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    ASSERT_EQ(sqlite3_exec(raw,
                           (std::string(test::kSchemaBeforeUpgrades) +
                            "insert into table_log(phone, type) values('100', 1);"
                            "insert into table_log(phone, type) values('200', 3);")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);

    // HasColumn is checked on both runs, so the second run's upgrade has to cope with columns it
    // already added.
    for (int run = 0; run < 2; ++run) {
        DBUtils db;
        ASSERT_TRUE(db.UserDb().Open(U16(path)));
        db.UserDb().RunUpgrades();
        EXPECT_TRUE(db.UserDb().HasColumn("table_log", "answered"));
        EXPECT_TRUE(db.UserDb().HasColumn("table_log", "talk_seconds"));
    }
    EXPECT_EQ(test::QueryScalar(path, "select count(*) from table_log"), "2");
    // Both the type 1 and the type 3 row keep NULL in both new columns; no value is filled in from
    // the type.
    EXPECT_EQ(test::QueryScalar(
                  path, "select count(*) from table_log where answered is null and talk_seconds is null"),
              "2");
    // The report's index, as the template has it.
    const char* reportIndex = "select group_concat(name) from pragma_index_info('idx_log_report')";
    // Compares the upgraded index's column list with the template database's, so the two cannot
    // drift apart.
    EXPECT_EQ(test::QueryScalar(path, reportIndex), test::QueryScalar(test::TemplateDbPath(), reportIndex));
    EXPECT_EQ(test::QueryScalar(path, reportIndex), "user,logtime,id,type,phone,answered,talk_seconds");

    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(path)));
    db.UserDb().RunUpgrades();
    // Row 1 was never given an outcome, so known is false. Row 2 then shows that SetOutcome turns
    // an unknown outcome into a known one holding both values.
    EXPECT_FALSE(db.CallLog().OutcomeOf(1).known);
    ASSERT_TRUE(db.CallLog().SetOutcome(2, true, 75));
    const CallOutcome outcome = db.CallLog().OutcomeOf(2);
    EXPECT_TRUE(outcome.known);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.talkSeconds, 75);
}

}  // namespace
}  // namespace tvk

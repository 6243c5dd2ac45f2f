#include "data/call_log_table.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

using test::DbTest;

TEST_F(DbTest, CallLogFlagsCallsThatHaveANoteOfTheAccount) {
    db_.UserDb().SetAccount(u"A");
    for (int i = 0; i < 3; ++i)
        db_.CallLog().Add(Call(u"1380013800" + ToU16(i), kCallFixedOut));
    CTvkDataNote note;
    note.logid = 2;
    db_.Notes().Add(note);
    db_.UserDb().SetAccount(u"B");
    note.logid = 3;
    db_.Notes().Add(note);  // another account's note does not count
    db_.UserDb().SetAccount(u"A");

    auto log = db_.CallLog().List();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].id, 3);  // newest first
    EXPECT_FALSE(log[0].hasNote);
    EXPECT_TRUE(log[1].hasNote);
    EXPECT_FALSE(log[2].hasNote);
    EXPECT_TRUE(db_.CallLog().ById(2).hasNote);
    EXPECT_TRUE(db_.CallLog().ByNumber(u"13800138001")[0].hasNote);
    EXPECT_EQ(db_.CallLog().LatestOfAccount().id, 3);
}

// A call's outcome is written once, when it ends, into the row the call was logged as; the
// template database has the columns, a new row's outcome is unknown until then.
TEST_F(DbTest, CallOutcomeIsUnknownUntilTheCallEndsAndThenExact) {
    db_.UserDb().SetAccount(u"A");
    ASSERT_TRUE(db_.CallLog().Add(Call(u"1", kCallFixedIn)));
    ASSERT_TRUE(db_.CallLog().Add(Call(u"2", kCallFixedOut)));
    EXPECT_FALSE(db_.CallLog().OutcomeOf(1).known);
    EXPECT_EQ(Scalar("select count(*) from table_log where answered is null"), "2");

    ASSERT_TRUE(db_.CallLog().SetOutcome(1, false, 0));
    ASSERT_TRUE(db_.CallLog().SetOutcome(2, true, 3600));
    EXPECT_EQ(Scalar("select group_concat(answered || ':' || talk_seconds, ',') from table_log order by id"),
              "0:0,1:3600");
    const CallOutcome missed = db_.CallLog().OutcomeOf(1);
    EXPECT_TRUE(missed.known);
    EXPECT_FALSE(missed.answered);
    EXPECT_TRUE(db_.CallLog().SetOutcome(99, true, 1));  // no such row: nothing changed
    EXPECT_EQ(db_.UserDb().LastChanges(), 0);
}

TEST_F(DbTest, CallLogQueriesFilterAsTheirStatementsSay) {
    db_.UserDb().SetAccount(u"A");
    db_.CallLog().Add(Call(u"1", kCallFixedIn, u"2024/03/31 23:59:59"));
    db_.CallLog().Add(Call(u"2", kCallFixedIn, u"2024/04/01 00:00:00"));
    db_.CallLog().Add(Call(u"2", kCallFixedMissed, u"2024/04/01 12:00:00"));
    db_.UserDb().SetAccount(u"B");
    db_.CallLog().Add(Call(u"3", kCallPhoneIn, u"2024/04/01 13:00:00"));
    db_.UserDb().SetAccount(u"");
    db_.CallLog().Add(Call(u"4", kCallPhoneOut, u"2024/04/02 00:00:00"));

    db_.UserDb().SetAccount(u"A");
    EXPECT_EQ(db_.CallLog().List().size(), 3u);  // A's rows only
    // By dates sees A's rows too; the upper bound day+1 includes the whole day.
    auto day = db_.CallLog().ByDates(u"2024/04/01 00:00:00", u"2024/04/02 00:00:00");
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day.back().phone, u"2");
    EXPECT_EQ(db_.CallLog().HighestId(u"2"), 3);
    EXPECT_EQ(db_.CallLog().HighestId(u""), 5);  // the call windows' own look-ups see every row
    EXPECT_EQ(db_.CallLog().HighestId(u"none"), 0);
    EXPECT_TRUE(db_.CallLog().Delete(5));
    EXPECT_EQ(db_.CallLog().List().size(), 3u);

    // A recording is filed only into a row of the current account.
    CTvkDataCallLog other = db_.CallLog().ById(4);
    other.recordid = u"x";
    db_.CallLog().SetRecording(other);
    EXPECT_EQ(db_.CallLog().ById(4).recordid, u"");
}

TEST_F(DbTest, EmptyTableGivesZeroHighestIdAndAnEmptyRecord) {
    EXPECT_EQ(db_.CallLog().HighestId(u""), 0);
    const auto missing = db_.CallLog().ById(99);
    EXPECT_EQ(missing.id, 0);
    EXPECT_EQ(missing.phone, u"");
    EXPECT_EQ(db_.Contacts().ByNumber(u"123").phone, u"123");
    EXPECT_EQ(db_.Contacts().ByNumber(u"123").id, 0);
}

TEST_F(DbTest, NullColumnsReadAsEmptyAndZero) {
    Scalar("insert into table_log(id, phone, type) values(50, NULL, NULL)");
    const auto row = db_.CallLog().ById(50);
    EXPECT_EQ(row.phone, u"");
    EXPECT_EQ(row.type, 0);
}

}  // namespace
}  // namespace tvk

/*
 * Tests the event log that other parts of the program write to and read from. Append returns
 * increasing ids, After returns the events that follow an id, and Trim removes old or excess
 * events without ever reusing an id. An event is written inside the caller's transaction, so it
 * commits or rolls back together with the call-log row. The tests also cover the limits read from
 * the ini file, local RFC 3339 times, one-line JSON payloads and file digests.
 */
#include "events/event_log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/file_config.h"
#include "common/text.h"
#include "events/event_json.h"
#include "events/event_time.h"
#include "events/file_digest.h"
#include "support/db_fixture.h"

namespace tvk {
namespace {

class EventLogTest : public test::DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(log_.EnsureTable());
    }
    int64_t Add(const char* type, std::time_t when = kNow) {
        return log_.Append(type, "A", "c1", "{}", when);
    }

    // A fixed clock, so event ages come out exact and do not depend on when the test runs.
    static constexpr std::time_t kNow = 1'800'000'000;
    EventLog log_{db_.UserDb()};
};

TEST_F(EventLogTest, EventsAreNumberedInOrderAndReadBackAfterAnId) {
    EXPECT_EQ(log_.LastId(), 0);
    EXPECT_EQ(Add("call.ringing"), 1);
    EXPECT_EQ(log_.Append("call.ended", "A", "c1", R"({"talk_seconds":5})", kNow), 2);
    EXPECT_EQ(Add("sms.sent"), 3);

    // After returns the events whose id is above the given one, oldest first, up to the limit.
    const std::vector<Event> after1 = log_.After(1, 10);
    ASSERT_EQ(after1.size(), 2u);
    EXPECT_EQ(after1[0].id, 2);
    EXPECT_EQ(after1[0].type, "call.ended");
    EXPECT_EQ(after1[0].account, "A");
    EXPECT_EQ(after1[0].callId, "c1");
    EXPECT_EQ(after1[0].payload, R"({"talk_seconds":5})");
    EXPECT_EQ(after1[0].unixTime, kNow);
    EXPECT_EQ(after1[0].time, Rfc3339Local(kNow));
    EXPECT_EQ(log_.After(0, 2).size(), 2u);  // the limit holds
    EXPECT_TRUE(log_.After(3, 10).empty());
}

// A client that remembers an id must be able to tell that it missed events: an id is never given
// out twice, also after every event was trimmed.
TEST_F(EventLogTest, TrimmedIdsAreNeverGivenOutAgain) {
    Add("a", kNow - 40 * 86400);
    Add("b", kNow - 31 * 86400);
    // Both events are older than the limits, so Trim deletes both. OldestId then gives 0 for the
    // empty table, while LastId still gives 2, so the next Append gets id 3.
    EXPECT_EQ(log_.Trim(EventLogLimits{}, kNow, 100), 2);
    EXPECT_EQ(log_.OldestId(), 0);
    EXPECT_EQ(log_.LastId(), 2);
    EXPECT_EQ(Add("c"), 3);
}

TEST_F(EventLogTest, TrimKeepsTheNewestByAgeAndCountInBoundedBatches) {
    struct Case {
        const char* what;
        EventLogLimits limits;
        int batch;
        std::vector<int> firstTrims;  // what each Trim call deletes, until it deletes nothing
        int64_t oldestLeft;
    };
    // Ten events, one a day, each a second younger than whole days: event i is just under
    // (10 - i) days old.
    const Case cases[] = {
        {"all young enough, few enough", {30, 100}, 100, {0}, 1},
        {"older than five days go", {5, 100}, 100, {4, 0}, 5},
        {"beyond the newest three go", {30, 3}, 100, {7, 0}, 8},
        {"the stricter rule wins", {5, 3}, 100, {7, 0}, 8},
        {"a long backlog goes batch by batch", {30, 1}, 4, {4, 4, 1, 0}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sqlite_sequence row is also cleared so every case numbers its events 1 to 10 again.
        // Without it the ids would continue from the earlier cases, and oldestLeft and LastId
        // would not match.
        ASSERT_TRUE(db_.UserDb().InTransaction([&] {
            Statement clear = db_.UserDb().Prepare("delete from table_event");
            clear.Run();
            Statement seq = db_.UserDb().Prepare("delete from sqlite_sequence where name='table_event'");
            seq.Run();
        }));
        // Adds the oldest event first, so ids run from oldest to newest. The extra second keeps
        // each age just under a whole day, so no event sits exactly on a limit.
        for (int day = 9; day >= 0; --day)
            Add("x", kNow - day * 86400 + 1);
        for (int expected : c.firstTrims)
            EXPECT_EQ(log_.Trim(c.limits, kNow, c.batch), expected);
        EXPECT_EQ(log_.OldestId(), c.oldestLeft);
        EXPECT_EQ(log_.LastId(), 10);
    }
}

// The event is written in the caller's transaction: a call-log row that is rolled back takes
// its event with it, and the other way round.
TEST_F(EventLogTest, AnEventRollsBackWithTheCallLogRowItBelongsTo) {
    // The trailing false makes the transaction fail, which rolls back both the call row and its
    // event.
    EXPECT_FALSE(db_.UserDb().RunInTransaction(
        [&] { return db_.CallLog().Add(Call(u"100", kCallFixedIn)) && Add("call.ringing") > 0 && false; }));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
    EXPECT_EQ(Scalar("select count(*) from table_event"), "0");
    EXPECT_TRUE(db_.UserDb().RunInTransaction(
        [&] { return db_.CallLog().Add(Call(u"100", kCallFixedIn)) && Add("call.ringing") > 0; }));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "1");
    EXPECT_EQ(Scalar("select type from table_event"), "call.ringing");
}

TEST(EventLogLimits, ReadFromTheIniWithDefaultsForWhatIsMissingOrWrong) {
    test::TempDir dir;
    CFileConfig ini;
    ini.SetIniPath(dir.file("t.ini"));
    ASSERT_TRUE(ini.EnsureIniFile());
    EXPECT_EQ(LoadEventLogLimits(ini).keepDays, 30);
    EXPECT_EQ(LoadEventLogLimits(ini).keepCount, 100000);
    ini.SetValue(u"events", u"keep_days", u"7");
    // A negative count is rejected and the default is used. The same happens for "12x" below.
    ini.SetValue(u"events", u"keep_count", u"-5");
    EXPECT_EQ(LoadEventLogLimits(ini).keepDays, 7);
    EXPECT_EQ(LoadEventLogLimits(ini).keepCount, 100000);
    ini.SetValue(u"events", u"keep_count", u"12x");
    EXPECT_EQ(LoadEventLogLimits(ini).keepCount, 100000);
}

TEST(EventTime, Rfc3339CarriesTheLocalOffset) {
    // TZ is saved here and restored at the end, because setenv changes it for the whole test
    // process.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(Rfc3339Local(0), "1970-01-01T08:00:00+08:00");
    setenv("TZ", "America/St_Johns", 1);  // a negative offset with minutes
    tzset();
    EXPECT_EQ(Rfc3339Local(0), "1969-12-31T20:30:00-03:30");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(EventJson, PayloadIsOneLineWithUtf8KeptAndControlsEscaped) {
    Json::Value v;
    v["name"] = "张三\nx";
    v["n"] = 5;
    const std::string text = OneLineJson(v);
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    // The newline comes out as the two characters \n, and the Chinese text stays as raw UTF-8.
    EXPECT_NE(text.find("张三\\nx"), std::string::npos) << text;
}

TEST(FileDigest, SizeAndSha256OfAFileOrWhyNot) {
    test::TempDir dir;
    const std::string path = dir.file("rec.mp3");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("abc", f);
    std::fclose(f);
    const FileDigest digest = DigestFile(path);
    ASSERT_TRUE(digest.ok) << digest.error;
    EXPECT_EQ(digest.bytes, 3);
    EXPECT_EQ(digest.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file that is missing gives ok false and a non-empty error.
    const FileDigest missing = DigestFile(dir.file("none.mp3"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace tvk

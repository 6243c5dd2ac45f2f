/*
 * Tests the call report built from the hub's call log. The ReportTest fixture writes rows into the
 * test database through Log, then Report runs ComputeReport for a day range and a line. The
 * table-driven test empties table_log before each case, so a case counts only its own rows.
 * Further tests cover the account filter, the per-day, per-hour and top-number breakdowns, the
 * key-and-tab text, the date helpers and CSV field guarding.
 */
#include "reports/call_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/text.h"
#include "reports/csv_export.h"
#include "reports/report_text.h"
#include "support/db_fixture.h"

namespace tvk::reports {
namespace {

using test::DbTest;

// A row as the hub writes it: its type at the start, the outcome (when known) at the end.
struct Row {
    const char16_t* time;
    // The cases show the codes at work. 1, 3 and 5 count as incoming and 2 and 4 as outgoing. 1
    // and 2 belong to the mobile line and 3, 4 and 5 to the fixed line. A 5 with no outcome counts
    // as missed, and it can absorb an earlier 3 of the same number.
    int type;
    const char16_t* phone;
    std::optional<bool> answered = std::nullopt;  // nothing: logged before outcomes were recorded
    int talk = 0;
};

// Fields are in the order the brace lists in the cases use. talkSeconds is a sum, and
// callsWithTalkTime counts the calls whose talk was above zero.
struct Expected {
    int callsIn, callsOut, answered, missed, reached, notReached;
    long long talkSeconds;
    int callsWithTalkTime;
};

// what labels the case in SCOPED_TRACE output when an expectation fails.
struct Case {
    const char* what;
    std::vector<Row> rows;
    Line line;
    Expected expected;
};

class ReportTest : public DbTest {
  protected:
    // The outcome goes onto the row just inserted, found by LastInsertId. Rows with no answered
    // value get no outcome, so they look like rows logged before outcomes were recorded. ASSERT_*
    // in a void helper only leaves this helper, not the test.
    void Log(const Row& r) {
        CTvkDataCallLog c = Call(r.phone, r.type, r.time);
        ASSERT_TRUE(db_.CallLog().Add(c));
        if (r.answered) {
            ASSERT_TRUE(
                db_.CallLog().SetOutcome(static_cast<int>(db_.UserDb().LastInsertId()), *r.answered, r.talk));
        }
    }
    // EXPECT rather than ASSERT: a failed query prints its error and yields an empty CallReport.
    // Later comparisons then fail instead of reading an empty optional.
    CallReport Report(Day from, Day to, Line line = Line::kAll) {
        ReportOrError r = ComputeReport(db_.UserDb(), ReportQuery{from, to, line});
        EXPECT_TRUE(r.report.has_value()) << r.error;
        return r.report ? *r.report : CallReport{};
    }
};

// Most checks report on this single day, so days holds exactly one entry.
constexpr Day kJan2{2024, 1, 2};

// "One queue report takes one ringing row": the first 5 pairs with the 3, and the second 5 stands
// alone, which gives 2 missed calls.
TEST_F(ReportTest, EachCallCountsOnceWithItsDirectionAndResult) {
    const std::vector<Case> cases = {
        {"ringing, answered, ended: one row",
         {{u"2024/01/02 09:00:00", 3, u"800", true, 30}},
         Line::kAll,
         {1, 0, 1, 0, 0, 0, 30, 1}},
        {"rang unanswered, then the box's queue reported it",
         {{u"2024/01/02 09:00:00", 3, u"800", false, 0}, {u"2024/01/02 09:00:40", 5, u"800", false, 0}},
         Line::kAll,
         {1, 0, 0, 1, 0, 0, 0, 0}},
        {"a queue report of a call the program never heard ring",
         {{u"2024/01/02 09:00:00", 5, u"800", false}},
         Line::kAll,
         {1, 0, 0, 1, 0, 0, 0, 0}},
        {"an answered call is not the queue's missed call",
         {{u"2024/01/02 09:00:00", 3, u"800", true, 12}, {u"2024/01/02 09:01:00", 5, u"800", false}},
         Line::kAll,
         {2, 0, 1, 1, 0, 0, 12, 1}},
        {"a queue report hours later is another call",
         {{u"2024/01/02 09:00:00", 3, u"800", false}, {u"2024/01/02 11:00:00", 5, u"800", false}},
         Line::kAll,
         {2, 0, 0, 2, 0, 0, 0, 0}},
        {"a queue report pairs with a ringing row of its own number only",
         {{u"2024/01/02 09:00:00", 3, u"800", false}, {u"2024/01/02 09:00:30", 5, u"801", false}},
         Line::kAll,
         {2, 0, 0, 2, 0, 0, 0, 0}},
        {"one queue report takes one ringing row",
         {{u"2024/01/02 09:00:00", 3, u"800", false},
          {u"2024/01/02 09:00:30", 5, u"800", false},
          {u"2024/01/02 09:00:50", 5, u"800", false}},
         Line::kAll,
         {2, 0, 0, 2, 0, 0, 0, 0}},
        {"the mobile line's unanswered call pairs with no fixed-line queue report",
         {{u"2024/01/02 09:00:00", 1, u"800", false}, {u"2024/01/02 09:00:30", 5, u"800", false}},
         Line::kAll,
         {2, 0, 0, 2, 0, 0, 0, 0}},
        {"outgoing: reached with talk time, and not reached",
         {{u"2024/01/02 09:00:00", 4, u"800", true, 60}, {u"2024/01/02 10:00:00", 2, u"801", false, 0}},
         Line::kAll,
         {0, 2, 0, 0, 1, 1, 60, 1}},
        {"rows of before outcomes count by type, talk time unknown",
         {{u"2024/01/02 09:00:00", 3, u"800"},
          {u"2024/01/02 09:10:00", 1, u"801"},
          {u"2024/01/02 09:20:00", 4, u"802"},
          {u"2024/01/02 09:30:00", 5, u"803"}},
         Line::kAll,
         {3, 1, 2, 1, 1, 0, 0, 0}},
        {"an old ringing row and its queue report are one missed call",
         {{u"2024/01/02 09:00:00", 3, u"800"}, {u"2024/01/02 09:00:20", 5, u"800"}},
         Line::kAll,
         {1, 0, 0, 1, 0, 0, 0, 0}},
        {"the fixed line only",
         {{u"2024/01/02 09:00:00", 1, u"800", true, 5},
          {u"2024/01/02 09:10:00", 3, u"801", true, 7},
          {u"2024/01/02 09:20:00", 4, u"802", false},
          {u"2024/01/02 09:30:00", 5, u"803", false}},
         Line::kFixed,
         {2, 1, 1, 1, 0, 1, 7, 1}},
        {"the mobile line only",
         {{u"2024/01/02 09:00:00", 1, u"800", true, 5},
          {u"2024/01/02 09:10:00", 2, u"801", true, 9},
          {u"2024/01/02 09:20:00", 3, u"802", true, 4}},
         Line::kMobile,
         {1, 1, 1, 0, 1, 0, 14, 2}},
        {"a call that rang before the range belongs to the day before, its queue report too",
         {{u"2024/01/01 23:59:50", 3, u"800", false}, {u"2024/01/02 00:00:10", 5, u"800", false}},
         Line::kAll,
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a call that rang on the last day is missed, though its queue report came the next day",
         {{u"2024/01/02 23:59:50", 3, u"800"}, {u"2024/01/03 00:00:10", 5, u"800"}},
         Line::kAll,
         {1, 0, 0, 1, 0, 0, 0, 0}},
        {"rows of other types and of times out of form are no calls",
         {{u"2024/01/02 09:00:00", 0, u"800", true, 3}, {u"2024/01/02 9:00", 3, u"801", true, 3}},
         Line::kAll,
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the log between cases keeps earlier cases' rows out of this case's totals.
        ASSERT_TRUE(db_.UserDb().Prepare("delete from table_log").Run());
        for (const Row& r : c.rows)
            Log(r);
        const CallReport r = Report(kJan2, kJan2, c.line);
        const Expected& e = c.expected;
        EXPECT_EQ(r.callsIn, e.callsIn);
        EXPECT_EQ(r.callsOut, e.callsOut);
        EXPECT_EQ(r.answered, e.answered);
        EXPECT_EQ(r.missed, e.missed);
        EXPECT_EQ(r.reached, e.reached);
        EXPECT_EQ(r.notReached, e.notReached);
        EXPECT_EQ(r.talkSeconds, e.talkSeconds);
        EXPECT_EQ(r.callsWithTalkTime, e.callsWithTalkTime);
        // A one-day range gives one day entry, and its in and out splits must add up to the
        // totals.
        ASSERT_EQ(r.days.size(), 1u);
        EXPECT_EQ(r.days[0].inAnswered + r.days[0].inMissed, e.callsIn);
        EXPECT_EQ(r.days[0].outReached + r.days[0].outNotReached, e.callsOut);
    }
}

// Rows logged while account B is set must not count once A is set again: 1 call and 10 seconds,
// only from A's row.
TEST_F(ReportTest, OnlyTheAccountsCallsCount) {
    db_.UserDb().SetAccount(u"A");
    Log({u"2024/01/02 09:00:00", 3, u"800", true, 10});
    db_.UserDb().SetAccount(u"B");
    Log({u"2024/01/02 09:00:00", 3, u"801", true, 20});
    Log({u"2024/01/02 09:30:00", 4, u"802", true, 20});
    db_.UserDb().SetAccount(u"A");
    const CallReport r = Report(kJan2, kJan2);
    EXPECT_EQ(r.Calls(), 1);
    EXPECT_EQ(r.talkSeconds, 10);
}

TEST_F(ReportTest, DaysHoursAndTopNumbers) {
    // The contact supplies the name shown for this number in the top lists.
    db_.Contacts().Add(Contact(u"王经理", u"13800138000"));
    // Monday 2024-01-01 and Wednesday 2024-01-03; nothing on Tuesday.
    Log({u"2024/01/01 09:15:00", 3, u"13800138000", true, 100});
    Log({u"2024/01/01 09:45:00", 1, u"13800138000", true, 50});
    Log({u"2024/01/01 17:00:00", 3, u"02155556666", false});
    Log({u"2024/01/03 09:05:00", 4, u"02155556666", true, 400});
    Log({u"2024/01/03 10:00:00", 4, u"0105555", false});
    // This row carries its own name, and no contact matches its number.
    CTvkDataCallLog named = Call(u"0105555", 2, u"2024/01/03 11:00:00");
    named.name = u"老客户";
    db_.CallLog().Add(named);
    db_.CallLog().SetOutcome(static_cast<int>(db_.UserDb().LastInsertId()), false, 0);

    // Three days are asked for, so Tuesday gets an entry even with no calls.
    const CallReport r = Report({2024, 1, 1}, {2024, 1, 3});
    ASSERT_EQ(r.days.size(), 3u);
    EXPECT_EQ(r.days[0].day, (Day{2024, 1, 1}));
    EXPECT_EQ(r.days[0].inAnswered, 2);
    EXPECT_EQ(r.days[0].inMissed, 1);
    EXPECT_EQ(r.days[1].inAnswered + r.days[1].inMissed + r.days[1].outReached + r.days[1].outNotReached, 0);
    EXPECT_EQ(r.days[2].outReached, 1);
    EXPECT_EQ(r.days[2].outNotReached, 2);
    // Index 0 is Monday, as Weekday shows below. Two incoming calls rang in hour 9 (09:15 and
    // 09:45) and one in hour 17.
    EXPECT_EQ(r.incomingByWeekdayHour[0][9], 2);
    EXPECT_EQ(r.incomingByWeekdayHour[0][17], 1);
    int incoming = 0;
    for (const auto& day : r.incomingByWeekdayHour)
        for (int n : day)
            incoming += n;
    EXPECT_EQ(incoming, 3);  // outgoing calls are not in the hours
    EXPECT_NEAR(r.AnswerRate(), 2.0 / 3.0, 1e-9);
    EXPECT_EQ(r.AverageTalkSeconds(), (100 + 50 + 400 + 1) / 3);

    // By talk: 02155556666 has 400 seconds and 13800138000 has 100+50=150. 0105555 has 0, so it is
    // left out.
    ASSERT_EQ(r.topByTalk.size(), 2u);  // the number with no talk time is not listed
    EXPECT_EQ(r.topByTalk[0].number, u"02155556666");
    EXPECT_EQ(r.topByTalk[0].talkSeconds, 400);
    EXPECT_EQ(r.topByTalk[1].name, u"王经理");
    // Each of the three numbers has two calls. Talk time of 400, 150 and 0 then sets the order.
    ASSERT_EQ(r.topByCount.size(), 3u);
    // Two calls each: the talk time puts them in order.
    EXPECT_EQ(r.topByCount[0].number, u"02155556666");
    EXPECT_EQ(r.topByCount[0].calls, 2);
    EXPECT_EQ(r.topByCount[1].number, u"13800138000");
    EXPECT_EQ(r.topByCount[2].number, u"0105555");
    EXPECT_EQ(r.topByCount[2].name, u"老客户");  // no contact: the name the log has
}

// Only the fixed line is used. The 3 answered and the 5 missed give calls_in 2 and a 50.0 percent
// answer rate. 2024-01-02 is a Tuesday, hence incoming.tue.09.
TEST_F(ReportTest, TextHasOneKeyAndValueALine) {
    Log({u"2024/01/02 09:00:00", 3, u"800", true, 30});
    Log({u"2024/01/02 09:10:00", 5, u"801", false});
    const std::string text = ReportText(Report(kJan2, kJan2, Line::kFixed));
    for (const char* line :
         {"from\t2024-01-02\n", "line\tfixed\n", "calls_in\t2\n", "answered\t1\n", "missed\t1\n",
          "answer_rate_percent\t50.0\n", "talk_seconds\t30\n", "day.2024-01-02.in_missed\t1\n",
          "incoming.tue.09\t2\n", "top_talk.1.number\t800\n", "top_count.2.number\t801\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Counting newlines against tabs checks that the text has as many tabs as lines.
    size_t lines = 0;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
        ++lines;
    size_t tabs = 0;
    for (char c : text)
        tabs += c == '\t';
    EXPECT_EQ(tabs, lines);
}

TEST(ReportDates, CalendarWeekdaysAndPresets) {
    // 2024 is a leap year. The bad strings cover a non-leap 29 February, month 13, month 0, an
    // unpadded month, slashes, an empty string and day 32.
    EXPECT_TRUE(ParseIsoDay("2024-02-29"));
    for (const char* bad :
         {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "2024/01/01", "", "2024-01-32"})
        EXPECT_FALSE(ParseIsoDay(bad)) << bad;
    EXPECT_EQ(Weekday({2024, 1, 1}), 0);  // a Monday
    // With Monday as 0, 1970-01-01 (a Thursday) is 3 and 2026-12-13 (a Sunday) is 6.
    EXPECT_EQ(Weekday({1970, 1, 1}), 3);
    EXPECT_EQ(Weekday({2026, 12, 13}), 6);
    // The day after 29 February 2000 rolls over into March.
    EXPECT_EQ(FromDayNumber(DayNumber({2000, 2, 29}) + 1), (Day{2000, 3, 1}));
    const Day sunday{2026, 12, 13};
    EXPECT_EQ(PresetRange(Preset::kToday, sunday).from, sunday);
    // The week of Sunday the 13th starts on Monday the 7th.
    EXPECT_EQ(PresetRange(Preset::kThisWeek, sunday).from, (Day{2026, 12, 7}));
    EXPECT_EQ(PresetRange(Preset::kThisMonth, sunday).from, (Day{2026, 12, 1}));
    // February 2024 has 29 days, so 1 February through 1 March spans 30 days inclusive.
    EXPECT_EQ(PresetRange(Preset::kLast30Days, {2024, 3, 1}).from, (Day{2024, 2, 1}));
    // The range end is the day's last second, written in the log's slash format.
    EXPECT_EQ(LogTimeEnd({2024, 1, 2}), u"2024/01/02 23:59:59");
}

}  // namespace
}  // namespace tvk::reports

namespace tvk::reports {
namespace {

// A field starting with =, +, -, @ or a tab gets a leading apostrophe. A field with a comma, quote
// or newline is wrapped in quotes, with inner quotes doubled. The apostrophe comes before the
// quoting, as the "=a,..." case shows. An empty field stays empty.
TEST(ReportCsv, FieldsAreGuardedAndQuoted) {
    const std::pair<const char*, const char*> cases[] = {
        {"13800138000", "13800138000"},
        {"王经理", "王经理"},
        {"=1+2", "'=1+2"},
        {"+86 138", "'+86 138"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"=a,\"b\"", "\"'=a,\"\"b\"\"\""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CsvField(in), out) << in;
}

}  // namespace
}  // namespace tvk::reports

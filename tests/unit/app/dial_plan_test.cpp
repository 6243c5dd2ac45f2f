// Working a call list: the outcome codes, calling hours (a weekly window, across midnight, on its
// edges), which entry "dial next" offers (retry delay and attempts from the workbook's own
// columns, callbacks first, duplicates and do-not-call numbers skipped), the funnel, and the
// attempts and their time written into the workbook and read back.
#include "app/dial_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/call_outcome.h"
#include "app/calling_hours.h"
#include "common/text.h"
#include "common/time_text.h"
#include "support/beijing_time.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// Monday 2026-12-14 00:00 in Beijing.
constexpr std::time_t kMonday = 1797177600;
constexpr std::time_t At(int day, int hour, int minute) {
    return kMonday + day * 86400 + hour * 3600 + minute * 60;
}

TEST(CallOutcome, OldCodesKeepTheirMeaningAndNewOnesHaveTextsAndColours) {
    EXPECT_EQ(std::u16string(InfoOf(1).text), u"已联系");
    EXPECT_EQ(std::u16string(InfoOf(2).text), u"未接通");
    EXPECT_EQ(std::u16string(InfoOf(3).text), u"再联系");
    EXPECT_EQ(std::u16string(InfoOf(4).text), u"黑名单");
    EXPECT_EQ(InfoOf(4).colour, 0xFF0000u);
    // Every choice of the outcome panel is a code of its own with a text, none of them 0 or 1.
    std::set<int> codes;
    for (int code : PanelOutcomes()) {
        EXPECT_GT(code, 1);
        EXPECT_NE(std::u16string(InfoOf(code).text), u"") << code;
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), PanelOutcomes().size());
    EXPECT_EQ(InfoOf(kNoAnswer).after, AfterOutcome::kRetryLater);
    EXPECT_EQ(InfoOf(kBusy).after, AfterOutcome::kRetryLater);
    EXPECT_EQ(InfoOf(kCallBack).after, AfterOutcome::kAgainLater);
    EXPECT_EQ(InfoOf(kDone).after, AfterOutcome::kClosed);
    EXPECT_EQ(InfoOf(99).after, AfterOutcome::kClosed);  // a code nobody knows is not dialled again
}

class Hours : public test::BeijingTimeTest {};

TEST_F(Hours, WeeklyWindowAcrossMidnightAndOnItsEdges) {
    const CallingHours standard = CallingHours::Default();
    auto night = CallingHours::Parse("5 22:00-02:00;1-4 09:00-18:00");
    ASSERT_TRUE(night) << night.error();
    struct Case {
        const CallingHours* hours;
        std::time_t when;
        bool inside;
    } cases[] = {
        {&standard, At(0, 8, 59), false},  {&standard, At(0, 9, 0), true},    // a start is inside
        {&standard, At(0, 11, 59), true},  {&standard, At(0, 12, 0), false},  // an end is outside
        {&standard, At(0, 13, 29), false}, {&standard, At(0, 13, 30), true},
        {&standard, At(0, 19, 59), true},  {&standard, At(0, 20, 0), false},
        {&standard, At(5, 10, 0), true},                                   // Saturday
        {&standard, At(6, 10, 0), false},                                  // Sunday
        {&*night, At(4, 21, 59), false},   {&*night, At(4, 22, 0), true},  // Friday night
        {&*night, At(4, 23, 59), true},    {&*night, At(5, 0, 0), true},   // into Saturday
        {&*night, At(5, 1, 59), true},     {&*night, At(5, 2, 0), false},
        {&*night, At(0, 1, 0), false},  // Sunday night's span does not exist
        {&*night, At(3, 17, 59), true},    {&*night, At(3, 18, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hours->Inside(c.when), c.inside) << U8(FormatNoteTime(c.when));
    // Sunday night 23:00 to Monday 01:00 wraps from the last day of the week to the first.
    auto sunday = CallingHours::Parse("7 23:00-01:00");
    ASSERT_TRUE(sunday);
    EXPECT_TRUE(sunday->Inside(At(0, 0, 30)));
    EXPECT_FALSE(sunday->Inside(At(0, 1, 0)));
    EXPECT_TRUE(sunday->Inside(At(6, 23, 0)));

    EXPECT_EQ(standard.NextOpening(At(0, 12, 0)), At(0, 13, 30));
    EXPECT_EQ(standard.NextOpening(At(5, 20, 0)), At(7, 9, 0));  // Saturday evening: next Monday
    EXPECT_EQ(standard.NextOpening(At(0, 10, 0)), At(0, 10, 0));
    EXPECT_EQ(OutsideHoursText(standard, At(5, 20, 0)),
              u"现在不在拨打时段内（1-6 09:00-12:00,13:30-20:00），下一个时段从12月21日 周一 09:00开始");
    EXPECT_EQ(night->Text(), "1-4 09:00-18:00;5 22:00-02:00");
}

TEST(CallingHoursText, BadTextsAreRefusedAndGoodOnesReadBack) {
    for (const char* bad : {"09:00-12:00", "0 09:00-12:00", "8 09:00-12:00", "1-6 9-12", "1-6 25:00-26:00",
                            "1-6 09:00", "6-1 09:00-12:00", "1 24:00-02:00"}) {
        EXPECT_FALSE(CallingHours::Parse(bad)) << bad;
    }
    auto all = CallingHours::Parse("");
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->AllowsAll());
    auto day = CallingHours::Parse("1,3 08:00-24:00");
    ASSERT_TRUE(day);
    EXPECT_EQ(day->Text(), "1 08:00-24:00;3 08:00-24:00");
    EXPECT_EQ(CallingHours::Default().Text(), "1-6 09:00-12:00,13:30-20:00");
    EXPECT_TRUE(day->Inside(1, 23 * 60 + 59));
    EXPECT_FALSE(day->Inside(2, 0));
    EXPECT_EQ(CallingHours::Parse(day->Text())->Text(), day->Text());
}

// ---- the plan ------------------------------------------------------------------------------------

TempContact Entry(int row, std::u16string number, int status = 0, int attempts = 0, std::time_t last = 0) {
    TempContact e;
    e.row = row;
    e.number = std::move(number);
    e.status = status;
    e.attempts = attempts;
    e.lastAttempt = last;
    return e;
}

DialPlan::DoNotCallCheck Never() {
    return [](const std::u16string&) { return false; };
}

TEST(DialPlan, DueEntriesByTheWorkbooksOwnColumns) {
    const std::time_t now = At(0, 10, 0);
    const int delay = 30 * 60;
    std::vector<TempContact> list = {
        Entry(0, u"电话"),                                        // a heading: no number to dial
        Entry(1, u"13800138000", kNoAnswer, 1, now - delay - 1),  // no answer long ago: due
        Entry(2, u"13800138001", kNoAnswer, 1, now - 60),         // tried a minute ago: later
        Entry(3, u"13800138002", kBusy, 3, now - 86400),          // three attempts used
        Entry(4, u"+86 138-0013-8000"),                           // row 1's number again
        Entry(5, u"13800138003", kDoNotCall),
        Entry(6, u"13800138004"),  // on the do-not-call list
        Entry(7, u"13800138005", kInterested, 1, now - 86400),
        Entry(8, u"13800138006"),
        Entry(9, u"13800138007", kContactAgain, 1, now - 60),
        Entry(10, u"13800138008", kWrongNumber, 1, now - 86400),
    };
    DialPlan plan(list, {delay, 3}, [](const std::u16string& n) { return n == u"13800138004"; });
    const EntryState expected[] = {EntryState::kInvalid,      EntryState::kDue,       EntryState::kLater,
                                   EntryState::kAttemptsUsed, EntryState::kDuplicate, EntryState::kDoNotCall,
                                   EntryState::kDoNotCall,    EntryState::kClosed,    EntryState::kDue,
                                   EntryState::kLater,        EntryState::kClosed};
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(plan.StateOf(i, now), expected[i]) << "row " << list[i].row;
    EXPECT_EQ(plan.FirstOf(4), 1u);

    // Dial next goes down the list; each call's outcome moves the entry out of the way.
    EXPECT_EQ(plan.NextDue(now), 1u);
    plan.Update(1, kNoAnswer, 2, now);
    EXPECT_EQ(plan.NextDue(now), 8u);
    plan.Update(8, kBusy, 1, now);
    EXPECT_EQ(plan.NextDue(now), std::nullopt);
    // The earliest retry: row 2's, a minute in; then 9's; then the two just tried.
    EXPECT_EQ(plan.NextTime(), now - 60 + delay);
    EXPECT_EQ(plan.NextDue(now - 60 + delay), 2u);
    EXPECT_EQ(plan.NextDue(now + delay), 1u);   // now every one of them, in list order
    plan.Update(1, kNoAnswer, 3, now + delay);  // the third attempt: no more
    EXPECT_EQ(plan.StateOf(1, now + 10 * delay), EntryState::kAttemptsUsed);
    EXPECT_EQ(plan.NextDue(now + delay), 2u);

    const Funnel f = plan.Count(now + delay);
    EXPECT_EQ(f.total, 11u);
    EXPECT_EQ(f.invalid, 1u);
    EXPECT_EQ(f.duplicates, 1u);
    EXPECT_EQ(f.doNotCall, 2u);
    EXPECT_EQ(f.due, 3u);      // rows 2, 8 and 9
    EXPECT_EQ(f.done, 4u);     // rows 1 and 3 (attempts used), 7 and 10 (closed)
    EXPECT_EQ(f.dialled, 7u);  // row 5's 4 without an attempt is no call
    EXPECT_EQ(f.reached, 2u);  // interested, contact again
    EXPECT_EQ(f.interested, 1u);
}

TEST(DialPlan, OverdueCallbacksComeFirstEarliestFirst) {
    const std::time_t now = At(1, 10, 0);
    std::vector<TempContact> list = {
        Entry(0, u"13800138000"),
        Entry(1, u"13800138001", kCallBack, 1, now - 86400),
        Entry(2, u"13800138002", kCallBack, 1, now - 86400),
        Entry(3, u"13800138003", kCallBack, 1, now - 86400),
    };
    DialPlan::Callbacks callbacks = {
        {u"13800138001", now - 60}, {u"13800138002", now - 600}, {u"13800138003", now + 3600}};
    DialPlan plan(list, {}, Never(), callbacks);
    EXPECT_EQ(plan.NextDue(now), 2u);
    plan.Update(2, kInterested, 2, now);
    EXPECT_EQ(plan.NextDue(now), 1u);
    plan.SetCallback(1, now + 7200);  // put off
    EXPECT_EQ(plan.NextDue(now), 0u);
    EXPECT_EQ(plan.StateOf(3, now), EntryState::kLater);
    EXPECT_EQ(plan.NextDue(now + 3600), 3u);
    // A callback without an agreed time comes back after the retry delay, like "contact again".
    DialPlan noTime(list, {}, Never());
    EXPECT_EQ(noTime.StateOf(1, now), EntryState::kDue);
}

TEST(DialPlan, ANumberPutOnTheListLaterIsNotOfferedAndADuplicatesFirstDecides) {
    const std::time_t now = At(0, 10, 0);
    std::vector<TempContact> list = {Entry(0, u"0788123456"), Entry(1, u"13800138000"),
                                     Entry(2, u"0086 13800138000"), Entry(3, u"138 0013 8000")};
    DialPlan plan(list, {}, Never());
    EXPECT_EQ(plan.NextDue(now), 0u);
    plan.SetDoNotCall(0, true);
    EXPECT_EQ(plan.NextDue(now), 1u);
    plan.Update(1, kDone, 1, now);
    // Its copies are not offered either.
    EXPECT_EQ(plan.NextDue(now), std::nullopt);
    EXPECT_EQ(plan.Count(now).duplicates, 2u);
}

// ---- written into the workbook -------------------------------------------------------------------

class Written : public test::BeijingTimeTest {};

TEST_F(Written, AttemptsAndTheirTimeGoIntoCxAndCyAndReadBack) {
    EXPECT_EQ(AttemptTimeText(kSample), u"2016-12-28 09:05:07");
    EXPECT_EQ(ParseAttemptTime("2016-12-28 09:05:07"), kSample);
    for (const char* bad : {"", "2016-12-28", "2016-13-28 09:05:07", "2016-12-28 09:05:07x", "abc"})
        EXPECT_FALSE(ParseAttemptTime(bad)) << bad;

    test::TempDir dir;
    for (const char* name : {"list.xlsx", "list.xls"}) {
        const std::string path = dir.file(std::string("w_") + name);
        std::filesystem::copy_file(std::string(TVK_WORKBOOK_FIXTURES) + "/" + name, path);
        const MarkOutcome out = WriteBackStatus({.path = path,
                                                 .row = 1,
                                                 .numberColumn = 1,
                                                 .number = u"13800138000",
                                                 .code = kBusy,
                                                 .text = u"下午再打",
                                                 .attempts = 2,
                                                 .lastAttempt = kSample,
                                                 .beforeSave = {}});
        ASSERT_EQ(out.result, MarkOutcome::kDone) << out.detail;
        auto entries = ReadCallList(path, {0, 1, 2});
        ASSERT_TRUE(entries);
        EXPECT_EQ(entries->at(1).status, kBusy);
        EXPECT_EQ(entries->at(1).mark, u"下午再打");
        EXPECT_EQ(entries->at(1).attempts, 2);
        EXPECT_EQ(entries->at(1).lastAttempt, kSample);
        EXPECT_EQ(entries->at(2).attempts, 0);
        EXPECT_EQ(entries->at(2).lastAttempt, 0);
    }
}

}  // namespace
}  // namespace tvk

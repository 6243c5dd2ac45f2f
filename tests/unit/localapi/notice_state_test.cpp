/*
 * Drives LocalNoticeState directly, with fixed times, through its two feeds. Status notices set by
 * SetHangUp, SetOffHook and SetRecording are taken one per TakeStatusNotice call, and type 0 means
 * nothing is left. An incoming call's number survives only when TakeIncoming was called shortly
 * before OnIncomingCall, so each incoming test first polls or deliberately does not. Missed calls
 * queue separately: MissedCalls reads them without draining, and a TakeIncoming that carries no
 * number hands them out and clears them.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "localapi/local_notice_state.h"

namespace tvk {
namespace {

// Fixed base time in seconds, so every poll window below is plain arithmetic on kT.
constexpr std::time_t kT = 1'700'000'000;

// The setters run in the order recording, off-hook, hang-up, yet the notices come out as types 1,
// 2, 3, so the notice kind fixes the order, not the calls; the fourth take finds nothing and its
// path is empty.
TEST(LocalNoticeState, EachStatusNoticeReportedOnceInOrder) {
    LocalNoticeState s;
    s.SetRecording(u"/home/张三/Rec/a.mp3");
    s.SetOffHook();
    s.SetHangUp();
    auto n = s.TakeStatusNotice();
    EXPECT_EQ(n.type, 1);
    n = s.TakeStatusNotice();
    EXPECT_EQ(n.type, 2);
    n = s.TakeStatusNotice();
    EXPECT_EQ(n.type, 3);
    EXPECT_EQ(n.rpath, u"/home/张三/Rec/a.mp3");
    n = s.TakeStatusNotice();
    EXPECT_EQ(n.type, 0);
    EXPECT_EQ(n.rpath, u"");
}

// SetRecordingPath only stores a path and raises no notice; the type 3 notice comes from
// SetRecording, whose path replaces the stored one.
TEST(LocalNoticeState, RecordingPathAloneIsNoNotice) {
    LocalNoticeState s;
    s.SetRecordingPath(u"/r/started.mp3");
    EXPECT_EQ(s.TakeStatusNotice().type, 0);
    s.SetRecording(u"/r/done.mp3");
    const auto n = s.TakeStatusNotice();
    EXPECT_EQ(n.type, 3);
    EXPECT_EQ(n.rpath, u"/r/done.mp3");
}

struct PollCase {
    const char* name;
    bool polled;
    std::time_t pollAt;  // relative to the call
    bool keepsNumber;
};

class IncomingPollTable : public testing::TestWithParam<PollCase> {};

// Traced through the table: a poll at kT-4999 keeps the number and one at kT-5000 drops it, so the
// window closes 5000 seconds after the poll; a poll stamped after the call (kT+100000) still
// counts as recent. PopupSuppressed reports the same outcome as keeping the number.
TEST_P(IncomingPollTable, NumberKeptOnlyAfterARecentPoll) {
    const PollCase& c = GetParam();
    LocalNoticeState s;
    if (c.polled)
        s.TakeIncoming(kT + c.pollAt);
    s.OnIncomingCall(u"01087654321", 1, kT);
    EXPECT_EQ(s.PopupSuppressed(kT), c.keepsNumber);
    const auto n = s.TakeIncoming(kT + 1);
    EXPECT_EQ(n.number, c.keepsNumber ? u"01087654321" : u"");
}

INSTANTIATE_TEST_SUITE_P(Polls, IncomingPollTable,
                         testing::Values(PollCase{"NeverPolled", false, 0, false},
                                         PollCase{"PolledJustBefore", true, -1, true},
                                         PollCase{"Polled4999sBefore", true, -4999, true},
                                         PollCase{"Polled5000sBefore", true, -5000, false},
                                         PollCase{"PollTimeInTheFuture", true, 100000, true}),
                         [](const testing::TestParamInfo<PollCase>& p) { return std::string(p.param.name); });

// The call at kT+10 lies inside the window opened by the poll at kT, so its number and line come
// out; the missed call added afterwards waits for a later take that has no number.
TEST(LocalNoticeState, IncomingCallTakenWithItsLineAndClearsRecordingPath) {
    LocalNoticeState s;
    s.TakeIncoming(kT);
    s.SetRecording(u"/r/a.mp3");
    s.OnIncomingCall(u"13800138000", 2, kT + 10);
    s.AddMissedCall(u"111");
    auto n = s.TakeIncoming(kT + 20);
    EXPECT_EQ(n.number, u"13800138000");
    EXPECT_EQ(n.line, 2);
    EXPECT_TRUE(n.missed.empty());
    // The recording notice stays, its path is gone.
    const auto status = s.TakeStatusNotice();
    EXPECT_EQ(status.type, 3);
    EXPECT_EQ(status.rpath, u"");
    // The missed call comes with the next poll, then nothing.
    n = s.TakeIncoming(kT + 30);
    EXPECT_EQ(n.number, u"");
    EXPECT_EQ(n.missed, std::vector<std::u16string>{u"111"});
    n = s.TakeIncoming(kT + 40);
    EXPECT_TRUE(n.missed.empty());
}

// The first call comes before any poll; the poll at kT+1 then opens the window, and the next take
// reports the second call's line, 1.
TEST(LocalNoticeState, LineKindKeptEvenWhenTheNumberIsNot) {
    LocalNoticeState s;
    s.OnIncomingCall(u"1", 2, kT);  // no poll yet: number dropped, line kept
    s.TakeIncoming(kT + 1);
    s.OnIncomingCall(u"2", 1, kT + 2);
    EXPECT_EQ(s.TakeIncoming(kT + 3).line, 1);
}

// MissedCalls copies the queue, so two reads see the same two entries; only TakeIncoming hands
// them out and empties it.
TEST(LocalNoticeState, MissedCallsSnapshotDoesNotEmptyTheQueue) {
    LocalNoticeState s;
    s.AddMissedCall(u"a");
    s.AddMissedCall(u"b");
    EXPECT_EQ(s.MissedCalls(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(s.MissedCalls().size(), 2u);
    EXPECT_EQ(s.TakeIncoming(kT).missed, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_TRUE(s.MissedCalls().empty());
}

// Five more adds than kMaxMissedCalls drop the oldest five. Each entry is named by its index, so
// the front is 5 and the back is kMaxMissedCalls+4.
TEST(LocalNoticeState, MissedQueueKeepsTheNewest) {
    LocalNoticeState s;
    for (size_t i = 0; i < LocalNoticeState::kMaxMissedCalls + 5; ++i)
        s.AddMissedCall(ToU16(static_cast<int64_t>(i)));
    const auto all = s.MissedCalls();
    ASSERT_EQ(all.size(), LocalNoticeState::kMaxMissedCalls);
    EXPECT_EQ(all.front(), ToU16(static_cast<int64_t>(5)));
    EXPECT_EQ(all.back(), ToU16(static_cast<int64_t>(LocalNoticeState::kMaxMissedCalls + 4)));
}

}  // namespace
}  // namespace tvk

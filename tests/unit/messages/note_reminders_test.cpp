// Note reminders on the message loop: the earliest note's timer (2048 + id) is set, fires once at
// the note's time, also weeks ahead where a native timer cannot wait that long in one go, and
// hands on to the next.
#include "messages/note_reminders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "common/text.h"
#include "common/wall_alarm.h"
#include "data/db_utils.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;

// The wall-clock alarm of the tests: it keeps its deadline, and the test says when the wall
// clock reaches it or is set, as the system's alarm would wake its owner.
struct TestAlarm {
    std::optional<int64_t> deadline;
    WallAlarm::Wake wake;
    int made = 0;

    WallAlarmFactory Factory() {
        return [this](WallAlarm::Wake w) -> std::unique_ptr<WallAlarm> {
            struct Alarm : WallAlarm {
                TestAlarm& test;
                explicit Alarm(TestAlarm& t) : test(t) {}
                void WakeAt(int64_t wallMs) override { test.deadline = wallMs; }
                void Cancel() override { test.deadline.reset(); }
            };
            wake = std::move(w);
            ++made;
            return std::make_unique<Alarm>(*this);
        };
    }
};

// The notes "in the database" and what the reminders showed. One manual clock drives both the
// loop's timers and the wall clock, as time passing on a real machine would; the wall clock may
// also be stepped on its own (set by hand or by a time sync, or moved on while the machine
// slept), which the loop's timers do not see.
class Reminders : public testing::Test, public ReminderHost {
  protected:
    static constexpr std::time_t kStart = 1700000000;
    std::chrono::steady_clock::time_point steady_{};
    std::chrono::milliseconds wallStep_{0};
    TestAlarm alarm_;
    // The loop with the real native limit (2^31 ms): longer delays are re-armed in steps.
    LoopMessageLoop loop_{[this] { return steady_; }, MessageLoop::kMaxNativeDelayMs};
    NoteReminders reminders_{loop_, *this, [this] { return WallMs(); }, alarm_.Factory()};
    std::map<int, CTvkDataNote> notes_;
    bool readFails_ = false;
    std::vector<CTvkDataNote> shown_;
    std::vector<int64_t> shownAtMs_;  // the wall clock when each showed
    std::vector<std::u16string> notices_;

    void SetUp() override {
        loop_.setTimerHandler([this](int id) {
            if (NoteReminders::IsReminderTimer(id))
                reminders_.OnTimer(id);
        });
    }
    int64_t WallMs() const {
        return kStart * 1000 + wallStep_.count() +
               std::chrono::duration_cast<std::chrono::milliseconds>(steady_.time_since_epoch()).count();
    }
    // The wall clock is set `d` ahead (or back) while the running time stands: the system's
    // alarm wakes its owner, which is told on its own thread.
    void StepWallClock(std::chrono::milliseconds d) {
        wallStep_ += d;
        alarm_.wake();
        loop_.runPending();
    }
    // The machine sleeps for `d`: the wall clock moves on, the running time does not; on resume
    // the alarm wakes its owner when its deadline has passed.
    void Sleep(std::chrono::milliseconds d) {
        wallStep_ += d;
        if (alarm_.deadline && *alarm_.deadline <= WallMs())
            alarm_.wake();
        loop_.runPending();
    }
    std::time_t Wall() const { return WallMs() / 1000; }
    void Advance(std::chrono::milliseconds d) {
        steady_ += d;
        loop_.runPending();
    }
    void Store(int id, std::time_t at, std::u16string content = u"回电") {
        CTvkDataNote n;
        n.id = id;
        n.notetime = ToU16(at);
        n.content = std::move(content);
        notes_[id] = n;
    }
    // The hub arms a note's reminder for its time, as the note lists do.
    void ArmStored(int id) { reminders_.Arm(id, (LeadingInteger(notes_[id].notetime) - Wall()) * 1000); }

    std::optional<CTvkDataNote> ReminderNote(int id) override {
        if (readFails_)
            return std::nullopt;
        auto it = notes_.find(id);
        return it == notes_.end() ? CTvkDataNote{} : it->second;
    }
    void ShowReminder(const CTvkDataNote& note) override {
        shown_.push_back(note);
        shownAtMs_.push_back(WallMs());
    }
    void ReminderNotice(const std::u16string& text) override { notices_.push_back(text); }
};

TEST_F(Reminders, FiresOnceAtItsTimeWithTheTimeAsShown) {
    Store(7, kStart + 90);
    ArmStored(7);
    EXPECT_TRUE(loop_.isTimerArmed(2048 + 7));
    EXPECT_EQ(reminders_.Armed(), std::set<int>{7});
    Advance(89999ms);
    EXPECT_TRUE(shown_.empty());
    Advance(1ms);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].id, 7);
    EXPECT_EQ(shown_[0].content, u"回电");
    EXPECT_EQ(shown_[0].notetime.size(), 19u);  // "2023-11-15 06:14:50" in the machine's zone
    EXPECT_FALSE(loop_.isTimerArmed(2048 + 7));
    EXPECT_TRUE(reminders_.Armed().empty());
    Advance(24h);
    EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(Reminders, FiresOnTimeFortyDaysAheadBeyondOneNativeTimer) {
    const auto forty = std::chrono::hours(24 * 40);
    Store(3, kStart + std::chrono::duration_cast<std::chrono::seconds>(forty).count());
    ArmStored(3);
    // A native timer holds at most 2^31 ms (24.8 days): the first one ends before the note's time.
    Advance(std::chrono::milliseconds(MessageLoop::kMaxNativeDelayMs));
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(loop_.isTimerArmed(2048 + 3));
    Advance(forty - std::chrono::milliseconds(MessageLoop::kMaxNativeDelayMs) - 1ms);
    EXPECT_TRUE(shown_.empty());
    Advance(1ms);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].id, 3);
}

// What the notes table gives with a list of notes (their stored times, newest first) is armed
// where it lies ahead of the clock, each for its time: the past and the note without a time are
// not, and four weeks ahead, past the 32-bit millisecond limit, is armed all the same.
TEST_F(Reminders, ANoteListArmsTheRemindersAheadOfTheClock) {
    test::TempDir dir;
    DBUtils db;
    ASSERT_TRUE(db.UserDb().Open(U16(test::CopyTemplate(dir)))) << "run through ctest";
    db.UserDb().SetAccount(u"A");
    const std::pair<std::u16string, int> stored[] = {
        {u"", 1}, {ToU16(kStart - 60), 2}, {ToU16(kStart + 90), 3}, {ToU16(kStart + 30LL * 86400) + u"x", 4}};
    for (const auto& [time, logid] : stored) {
        CTvkDataNote n;
        n.notetime = time;
        n.logid = logid;
        n.phone = u"100";
        ASSERT_TRUE(db.Notes().Add(n));
    }
    const NoteList listed = db.Notes().List();
    const auto delays = NoteReminders::DelaysAhead(listed.reminders, Wall());
    EXPECT_EQ((std::map<int, int64_t>(delays.begin(), delays.end())),
              (std::map<int, int64_t>{{3, 90000}, {4, 30LL * 86400 * 1000}}));
    EXPECT_EQ(reminders_.ArmAhead(listed.reminders), 2);
    EXPECT_EQ(reminders_.Armed(), (std::set<int>{3, 4}));
    EXPECT_EQ(reminders_.TimerNote(), 3);
    reminders_.DisarmAll();
    EXPECT_EQ(reminders_.ArmAhead(db.Notes().ByNumber(u"100").reminders), 2);
    EXPECT_EQ(reminders_.ArmAhead(db.Notes().ReminderTimes()), 2);
    EXPECT_EQ(reminders_.Armed(), (std::set<int>{3, 4}));
}

TEST_F(Reminders, ADeletedNoteShowsNothingAndLeavesTheList) {
    Store(1, kStart + 5);
    ArmStored(1);
    notes_.erase(1);
    Advance(5s);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(reminders_.Armed().empty());
}

TEST_F(Reminders, AReadThatFailsSaysSo) {
    Store(1, kStart + 5);
    ArmStored(1);
    readFails_ = true;
    Advance(5s);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(notices_, std::vector<std::u16string>{u"笔记定时器出错"});
}

TEST_F(Reminders, ANoteThatChangedMeanwhileFollowsItsStoredTime) {
    Store(1, kStart + 5);
    Store(2, kStart + 5);
    ArmStored(1);
    ArmStored(2);
    notes_[1].notetime.clear();      // its reminder was taken away
    Store(2, kStart + 65, u"新的");  // or the id now belongs to a note due later
    Advance(5s);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(reminders_.Armed(), std::set<int>{2});
    Advance(60s);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].content, u"新的");
}

TEST_F(Reminders, FollowArmsAheadAndDisarmsThePastOrNone) {
    reminders_.Follow(4, ToU16(kStart + 10));
    EXPECT_TRUE(loop_.isTimerArmed(2048 + 4));
    reminders_.Follow(4, u"");
    EXPECT_FALSE(loop_.isTimerArmed(2048 + 4));
    reminders_.Follow(5, ToU16(kStart - 10));
    EXPECT_FALSE(loop_.isTimerArmed(2048 + 5));
    EXPECT_TRUE(reminders_.Armed().empty());
}

TEST_F(Reminders, OnlyTheEarliestHasALoopTimerAndTheyFireInTimeOrder) {
    // Armed out of order; two due at the same second.
    for (auto [id, at] : {std::pair{5, 50}, {2, 20}, {9, 90}, {3, 20}, {7, 70}}) {
        Store(id, kStart + at);
        ArmStored(id);
    }
    EXPECT_EQ(reminders_.Armed(), (std::set<int>{2, 3, 5, 7, 9}));
    EXPECT_EQ(reminders_.TimerNote(), 2);
    for (int id : {3, 5, 7, 9})
        EXPECT_FALSE(loop_.isTimerArmed(2048 + id)) << id;
    reminders_.Disarm(2);  // the earliest goes: the next takes the timer
    EXPECT_FALSE(loop_.isTimerArmed(2048 + 2));
    EXPECT_EQ(reminders_.TimerNote(), 3);
    std::vector<int> order;
    for (int s = 0; s < 100; ++s)
        Advance(1s);
    for (const auto& n : shown_)
        order.push_back(n.id);
    EXPECT_EQ(order, (std::vector<int>{3, 5, 7, 9}));
    EXPECT_EQ(reminders_.TimerNote(), 0);
}

TEST_F(Reminders, ReArmingReplacesTheTimeAndDisarmAllStopsEveryOne) {
    Store(1, kStart + 5);
    ArmStored(1);
    reminders_.Arm(1, 60000);  // now due in a minute
    EXPECT_EQ(reminders_.Armed(), std::set<int>{1});
    Advance(5s);
    EXPECT_TRUE(shown_.empty());
    Store(2, kStart + 8);
    ArmStored(2);
    reminders_.DisarmAll();
    EXPECT_FALSE(loop_.isTimerArmed(2049));
    EXPECT_FALSE(loop_.isTimerArmed(2050));
    EXPECT_TRUE(reminders_.Armed().empty());
    Advance(120s);
    EXPECT_TRUE(shown_.empty());
}

// A reminder is a time of the wall clock: when the clock is set, the reminders look at it again.
// Each case: a note due in an hour, a step of the wall clock, then the running time that passes
// until it shows (the loop's timer alone would wait the full hour of running time).
struct ClockStepCase {
    const char* name;
    std::chrono::milliseconds step;
    std::chrono::milliseconds shownAfter;  // running time after the step
};

class ClockSteps : public Reminders, public testing::WithParamInterface<ClockStepCase> {};

TEST_P(ClockSteps, TheReminderShowsAtItsWallClockTime) {
    const ClockStepCase& c = GetParam();
    const int64_t due = (kStart + 3600) * 1000;
    Store(7, kStart + 3600);
    ArmStored(7);
    StepWallClock(c.step);
    const int64_t afterStep = WallMs();
    if (c.shownAfter > 0ms) {
        Advance(c.shownAfter - 1ms);
        EXPECT_TRUE(shown_.empty());
        Advance(1ms);
    }
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].id, 7);
    // Never early; within a second of its time, or of the step that took the clock past it.
    EXPECT_GE(shownAtMs_[0], due);
    EXPECT_LT(shownAtMs_[0], std::max(due, afterStep) + 1000);
    Advance(48h);  // once
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_FALSE(alarm_.deadline);
}

INSTANTIATE_TEST_SUITE_P(Reminders, ClockSteps,
                         testing::Values(ClockStepCase{"AheadPastItsTime", 2h, 0ms},
                                         ClockStepCase{"AheadToItsTime", 1h, 0ms},
                                         ClockStepCase{"AheadShortOfItsTime", 40min, 20min},
                                         ClockStepCase{"BackAnHour", -1h, 2h},
                                         ClockStepCase{"AheadByASecond", 1s, 3599s}),
                         [](const testing::TestParamInfo<ClockStepCase>& p) { return p.param.name; });

TEST_F(Reminders, TheAlarmWaitsForTheEarliestAndNothingWhenNoneIsArmed) {
    EXPECT_EQ(alarm_.made, 1);
    EXPECT_FALSE(alarm_.deadline);
    Store(1, kStart + 90);
    Store(2, kStart + 30);
    ArmStored(1);
    EXPECT_EQ(alarm_.deadline, (kStart + 90) * 1000);
    ArmStored(2);
    EXPECT_EQ(alarm_.deadline, (kStart + 30) * 1000);
    reminders_.Disarm(2);
    EXPECT_EQ(alarm_.deadline, (kStart + 90) * 1000);
    reminders_.DisarmAll();
    EXPECT_FALSE(alarm_.deadline);
    // A clock set with nothing armed shows nothing.
    StepWallClock(24h);
    EXPECT_TRUE(shown_.empty());
}

// Reminders that came due while the machine slept show once, on resume, in time order; the
// one still ahead waits for its own time.
TEST_F(Reminders, RemindersMissedWhileAsleepShowOnceOnResume) {
    Store(1, kStart + 600);
    Store(2, kStart + 60);
    Store(3, kStart + 7200);
    for (int id : {1, 2, 3})
        ArmStored(id);
    Sleep(1h);
    std::vector<int> order;
    for (const auto& n : shown_)
        order.push_back(n.id);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(reminders_.Armed(), std::set<int>{3});
    EXPECT_EQ(alarm_.deadline, (kStart + 7200) * 1000);
    // The loop's timers, which did not count the sleep, come later and show nothing again.
    Advance(10min);
    EXPECT_EQ(shown_.size(), 2u);
    Advance(50min - 1ms);
    EXPECT_EQ(shown_.size(), 2u);
    Advance(1ms);
    ASSERT_EQ(shown_.size(), 3u);
    EXPECT_EQ(shown_[2].id, 3);
}

// The alarm's wake comes on its own thread: it reaches the reminders through the loop, and not
// at all once they are gone.
TEST_F(Reminders, AWakeAfterTheRemindersWentDoesNothing) {
    TestAlarm other;
    WallAlarm::Wake wake;
    {
        NoteReminders gone(
            loop_, *this, [this] { return WallMs(); }, other.Factory());
        Store(1, kStart + 5);
        gone.Arm(1, 5000);
        wake = other.wake;
    }
    wallStep_ += 10s;
    std::thread([&] { wake(); }).join();
    loop_.runPending();
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace tvk

#pragma once
// The reminders of notes. Each note's reminder is due at a wall-clock time; the reminders keep
// them in time order and arm one MessageLoop timer, id 2048 + note id, for the earliest. When it
// fires, the next one is armed. Nothing polls, no note has a thread, and tens of thousands of
// reminders cost the loop one timer.
//
// A reminder further ahead than a native timer can wait (2^31 ms, about 24.8 days) is armed all
// the same: the loop keeps the absolute deadline and re-arms the native timer in steps until it is
// reached (common/message_loop.h). Each time a timer is armed, its delay is measured from the wall
// clock again, and when a reminder fires its note is read again: a note whose time now lies ahead
// (the clock was set back, the note was edited or its id taken by a newer note) waits for the rest,
// and one without a time shows nothing.
//
// Reminders are times of the wall clock, and the loop's timers count running time: after the
// clock was set ahead (a time sync, by hand) or the machine slept, the timer would come late by
// as much. So a WallAlarm waits beside the timer for the earliest reminder's wall-clock time; it
// wakes the reminders at that time and whenever the clock is set (a resume from suspend sets it
// too). Woken, they show every reminder now due, once, and set the timer from the clock again.
//
// All of it runs on the UI thread; the alarm's wake comes to it through the loop.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/message_loop.h"
#include "common/wall_alarm.h"
#include "data/records.h"

namespace tvk {

// What the reminders ask of the hub.
class ReminderHost {
  public:
    virtual ~ReminderHost() = default;
    // The note with this id of the current account as stored (the time in seconds): a record with
    // id 0 when there is none, nothing when it could not be read.
    virtual std::optional<CTvkDataNote> ReminderNote(int noteId) = 0;
    // The note's time has come; its notetime holds the time as shown ("2024-03-07 09:05:00").
    virtual void ShowReminder(const CTvkDataNote& note) = 0;
    // A message for the user ("笔记定时器出错").
    virtual void ReminderNotice(const std::u16string& text) = 0;
    // Whether the note is there but belongs to another account than the current one: its
    // reminder then waits until its account is current again.
    virtual bool NoteOfAnotherAccount(int /*noteId*/) { return false; }
};

class NoteReminders {
  public:
    static constexpr int kTimerBase = 2048;
    // Milliseconds since 1970 (tests pass a clock of their own).
    using WallClock = std::function<int64_t()>;
    static int64_t SystemClockMs();

    // `alarm` makes the wall-clock alarm (none: the timers alone, which miss clock changes).
    NoteReminders(MessageLoop& loop, ReminderHost& host, WallClock nowMs = SystemClockMs,
                  const WallAlarmFactory& alarm = {});
    ~NoteReminders();
    NoteReminders(const NoteReminders&) = delete;
    NoteReminders& operator=(const NoteReminders&) = delete;

    // The note's reminder comes due after delayMs (arming a note again replaces its time).
    void Arm(int noteId, int64_t delayMs);
    // Arms each of the stored reminders (as the notes table gives them with every list of notes
    // it reads) whose time lies ahead of the clock, for its time; returns how many it armed.
    int ArmAhead(const std::vector<NoteReminderTime>& times);
    // The reminders among `times` that lie ahead of `now` (seconds since 1970), each with its
    // delay in ms, in the order given: "now + 90 s" -> 90000, "now - 60 s" and "now" -> none.
    static std::vector<std::pair<int, int64_t>> DelaysAhead(const std::vector<NoteReminderTime>& times,
                                                            std::time_t now);
    // The note's reminder as stored now: armed for its time when that lies ahead, else not armed.
    void Follow(int noteId, const std::u16string& storedTime);
    void Disarm(int noteId);
    // Every timer goes (the hub is going away).
    void DisarmAll();

    static bool IsReminderTimer(int timerId) { return timerId >= kTimerBase; }
    // Timer 2048 + id fired: the timer stops, the id leaves the armed list, the next reminder's
    // timer is armed, and the note's reminder shows unless the note is gone, has no time or is
    // not due yet.
    void OnTimer(int timerId);
    // The wall clock reached the earliest reminder's time, or was set: every reminder due now
    // shows, in time order, and the earliest one left gets its timer measured anew.
    void OnWallClock();
    // The current account changed: each reminder that came due while its account was away is
    // looked at again, and shows now when this is its account (it waits on otherwise).
    void OnAccountChanged();

    // The note ids whose reminder is armed (waiting for its time).
    const std::set<int>& Armed() const { return armed_; }
    // The note whose timer is set on the loop now (the earliest), or 0.
    int TimerNote() const { return timerNote_; }

  private:
    // Sets the loop's timer and the alarm for the earliest reminder (and only that one); `fresh`
    // sets them again even when they are set for it (the clock moved since).
    void ArmEarliest(bool fresh = false);
    void Forget(int noteId);
    // The note's reminder is due: read the note and show it (or wait on, when its stored time
    // now lies ahead).
    void Show(int noteId);

    MessageLoop& loop_;
    ReminderHost& host_;
    WallClock nowMs_;
    std::set<int> armed_;
    std::set<int> away_;                       // came due while another account was current
    std::map<int, int64_t> due_;               // note id -> due time, ms since 1970
    std::set<std::pair<int64_t, int>> queue_;  // (due time, note id), earliest first
    int timerNote_ = 0;
    int64_t timerDue_ = 0;
    // Wakes posted by the alarm's thread run only while this is alive.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<WallAlarm> alarm_;  // last: goes first, and no wake comes after it
};

}  // namespace tvk

#pragma once
// The reminders of notes: one MessageLoop timer per note, id 2048 + note id, armed for the time
// left until the note's reminder and fired once. Nothing polls and no note has a thread: the
// loop's own timer table wakes the UI thread when the earliest reminder is due.
//
// A reminder further ahead than a native timer can wait (2^31 ms, about 24.8 days) is armed all
// the same: the loop keeps the absolute deadline and re-arms the native timer in steps until it is
// reached (common/message_loop.h). When a reminder fires, its note is read again and the wall
// clock asked: a note whose time now lies ahead (the clock was set back, the note was edited or
// its id taken by a newer note) is armed again for the rest, and one without a time shows nothing.
//
// All of it runs on the UI thread.
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "common/message_loop.h"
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
};

class NoteReminders {
  public:
    static constexpr int kTimerBase = 2048;
    using WallClock = std::function<std::time_t()>;

    NoteReminders(
        MessageLoop& loop, ReminderHost& host, WallClock now = [] { return std::time(nullptr); });
    ~NoteReminders();
    NoteReminders(const NoteReminders&) = delete;
    NoteReminders& operator=(const NoteReminders&) = delete;

    // Arms (or re-arms) the note's timer to fire once after delayMs.
    void Arm(int noteId, int64_t delayMs);
    // The note's reminder as stored now: armed for its time when that lies ahead, else not armed.
    void Follow(int noteId, const std::u16string& storedTime);
    void Disarm(int noteId);
    // Every timer goes (the hub is going away).
    void DisarmAll();

    static bool IsReminderTimer(int timerId) { return timerId >= kTimerBase; }
    // Timer 2048 + id fired: the timer stops, the id leaves the armed list, and the note's
    // reminder shows unless the note is gone, has no time or is not due yet.
    void OnTimer(int timerId);

    // The note ids whose timer is armed.
    const std::set<int>& Armed() const { return armed_; }

  private:
    MessageLoop& loop_;
    ReminderHost& host_;
    WallClock now_;
    std::set<int> armed_;
};

}  // namespace tvk

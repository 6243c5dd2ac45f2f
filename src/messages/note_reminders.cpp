/*
 * Keeps every armed note reminder in two views of one state: due_ maps a note id to its due time
 * in wall-clock milliseconds, and queue_ holds the same (due, id) pairs sorted so its first entry
 * is the earliest. Arm, ArmAhead, Follow and Disarm change both views through Forget and then
 * ArmEarliest. ArmEarliest keeps a single loop timer, and the optional wall alarm, on the queue's
 * head. OnTimer and OnWallClock take due entries off, set the next timer and only then call Show,
 * which rereads the note from the host and may arm it again.
 */
#include "messages/note_reminders.h"

#include <chrono>

#include "common/time_text.h"
#include "messages/note_time.h"

namespace tvk {

int64_t NoteReminders::SystemClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

NoteReminders::NoteReminders(MessageLoop& loop, ReminderHost& host, WallClock nowMs,
                             const WallAlarmFactory& alarm)
    : loop_(loop), host_(host), nowMs_(std::move(nowMs)) {
    if (alarm) {
        // On the alarm's thread: hand the wake to the UI thread.
        alarm_ = alarm([&loop, alive = std::weak_ptr<bool>(alive_), this] {
            loop.post([alive, this] {
                if (alive.lock())
                    OnWallClock();
            });
        });
    }
}

NoteReminders::~NoteReminders() {
    // Stops the loop timer and cancels the alarm before the members are destroyed.
    DisarmAll();
}

void NoteReminders::Forget(int noteId) {
    // A note absent from due_ counts as not armed, and nothing is touched; the queue key is
    // rebuilt from due_ so the matching pair leaves queue_ too. The timer is left alone: callers
    // run ArmEarliest when they need to.
    auto it = due_.find(noteId);
    if (it == due_.end())
        return;
    queue_.erase({it->second, noteId});
    due_.erase(it);
    armed_.erase(noteId);
}

void NoteReminders::Arm(int noteId, int64_t delayMs) {
    // Forgetting first keeps one queue entry per note; otherwise the old (due, id) pair would stay
    // and fire as well.
    Forget(noteId);
    // A negative delay is clamped to 0, so a past time is due at once: now 1000 with delay -5000
    // gives due 1000.
    const int64_t due = nowMs_() + std::max<int64_t>(delayMs, 0);
    due_[noteId] = due;
    queue_.insert({due, noteId});
    armed_.insert(noteId);
    ArmEarliest();
}

std::vector<std::pair<int, int64_t>> NoteReminders::DelaysAhead(const std::vector<NoteReminderTime>& times,
                                                                std::time_t now) {
    std::vector<std::pair<int, int64_t>> delays;
    for (const NoteReminderTime& r : times) {
        // Only strictly future times count: with now 100, seconds 190 gives (id, 90000), and
        // seconds 100 or 40 give nothing.
        if (r.seconds - now > 0)
            delays.emplace_back(r.noteId, (r.seconds - now) * 1000);
    }
    return delays;
}

int NoteReminders::ArmAhead(const std::vector<NoteReminderTime>& times) {
    // The clock is truncated to whole seconds, so a delay can come out up to 999 ms longer than
    // the true one but never shorter. At 100500 ms with a reminder at second 101 the delay is
    // 1000, not 500.
    const auto delays = DelaysAhead(times, static_cast<std::time_t>(nowMs_() / 1000));
    for (const auto& [noteId, delayMs] : delays)
        Arm(noteId, delayMs);
    return static_cast<int>(delays.size());
}

void NoteReminders::Follow(int noteId, const std::u16string& storedTime) {
    const auto t = StoredReminderSeconds(storedTime);
    const int64_t now = nowMs_() / 1000;
    if (t && *t > now) {
        Arm(noteId, (*t - now) * 1000);
    } else {
        // An unreadable, past or current stored time drops any earlier armed time for the note.
        Disarm(noteId);
    }
}

void NoteReminders::Disarm(int noteId) {
    // A pending away entry is cleared too, so a note disarmed while its account is not current
    // does not show in OnAccountChanged.
    away_.erase(noteId);
    Forget(noteId);
    ArmEarliest();
}

void NoteReminders::DisarmAll() {
    if (timerNote_)
        loop_.killTimer(kTimerBase + timerNote_);
    timerNote_ = 0;
    armed_.clear();
    away_.clear();
    due_.clear();
    queue_.clear();
    if (alarm_)
        alarm_->Cancel();
}

void NoteReminders::ArmEarliest(bool fresh) {
    if (queue_.empty()) {
        if (timerNote_)
            loop_.killTimer(kTimerBase + timerNote_);
        timerNote_ = 0;
        if (alarm_)
            alarm_->Cancel();
        return;
    }
    const auto [due, noteId] = *queue_.begin();
    // An unchanged head keeps its running timer when a later note is armed; fresh bypasses this
    // after a clock change, because the remaining delay must be measured again.
    if (!fresh && noteId == timerNote_ && due == timerDue_)
        return;  // already set for it
    if (timerNote_ && timerNote_ != noteId)
        loop_.killTimer(kTimerBase + timerNote_);
    timerNote_ = noteId;
    timerDue_ = due;
    // The delay is measured from the clock now and clamped to 0, so a head already past fires at
    // once.
    loop_.setTimer(kTimerBase + noteId, std::max<int64_t>(due - nowMs_(), 0));
    if (alarm_)
        alarm_->WakeAt(due);
}

void NoteReminders::OnWallClock() {
    const int64_t now = nowMs_();
    std::vector<int> due;
    // queue_ is sorted by due time, so the scan stops at the first future entry; equal times come
    // in id order.
    for (const auto& [at, noteId] : queue_) {
        if (at > now)
            break;
        due.push_back(noteId);
    }
    // All due notes leave the queue and the next timer is set before any Show runs, because Show
    // may call Arm again for a note whose stored time moved ahead.
    for (int noteId : due)
        Forget(noteId);
    ArmEarliest(true);
    for (int noteId : due)
        Show(noteId);
}

void NoteReminders::OnAccountChanged() {
    // The set is emptied before showing because Show puts back each note that still belongs to
    // another account.
    const std::set<int> away = std::exchange(away_, {});
    for (int noteId : away)
        Show(noteId);
}

void NoteReminders::OnTimer(int timerId) {
    const int noteId = timerId - kTimerBase;
    // The timer is killed on firing, which makes each reminder timer fire once.
    loop_.killTimer(timerId);
    // Clearing timerNote_ makes ArmEarliest below set a timer even for the same head, instead of
    // skipping it as already set.
    if (noteId == timerNote_)
        timerNote_ = 0;
    // Only the earliest reminder has a timer; one disarmed meanwhile is not shown, and one whose
    // time moved on waits again.
    auto it = due_.find(noteId);
    if (it == due_.end() || it->second > nowMs_()) {
        ArmEarliest();
        return;
    }
    Forget(noteId);
    ArmEarliest();
    Show(noteId);
}

void NoteReminders::Show(int noteId) {
    // Nothing means the read failed and only a notice shows; a record with id 0 or below means the
    // current account has no such note.
    const std::optional<CTvkDataNote> note = host_.ReminderNote(noteId);
    if (!note) {
        host_.ReminderNotice(u"笔记定时器出错");
        return;
    }
    if (note->id <= 0) {
        // Another account's note waits for its account; a deleted one is gone.
        if (host_.NoteOfAnotherAccount(noteId))
            away_.insert(noteId);
        return;
    }
    const auto t = StoredReminderSeconds(note->notetime);
    if (!t)
        return;  // its reminder was taken away
    const int64_t now = nowMs_() / 1000;
    if (*t > now) {
        Arm(noteId, (*t - now) * 1000);
        return;
    }
    // Only the copy gets the formatted time; the host receives seconds turned into display text.
    CTvkDataNote shown = *note;
    shown.notetime = FormatNoteTime(static_cast<std::time_t>(*t));
    host_.ShowReminder(shown);
}

}  // namespace tvk

#include "messages/note_reminders.h"

#include "common/time_text.h"
#include "messages/note_time.h"

namespace tvk {

NoteReminders::NoteReminders(MessageLoop& loop, ReminderHost& host, WallClock now)
    : loop_(loop), host_(host), now_(std::move(now)) {}

NoteReminders::~NoteReminders() {
    DisarmAll();
}

void NoteReminders::Arm(int noteId, int64_t delayMs) {
    loop_.setTimer(kTimerBase + noteId, delayMs);
    armed_.insert(noteId);
}

void NoteReminders::Follow(int noteId, const std::u16string& storedTime) {
    const auto t = StoredReminderSeconds(storedTime);
    const std::time_t now = now_();
    if (t && *t > now) {
        Arm(noteId, (*t - now) * 1000);
    } else {
        Disarm(noteId);
    }
}

void NoteReminders::Disarm(int noteId) {
    if (armed_.erase(noteId))
        loop_.killTimer(kTimerBase + noteId);
}

void NoteReminders::DisarmAll() {
    for (int noteId : armed_)
        loop_.killTimer(kTimerBase + noteId);
    armed_.clear();
}

void NoteReminders::OnTimer(int timerId) {
    const int noteId = timerId - kTimerBase;
    loop_.killTimer(timerId);
    armed_.erase(noteId);
    const std::optional<CTvkDataNote> note = host_.ReminderNote(noteId);
    if (!note) {
        host_.ReminderNotice(u"笔记定时器出错");
        return;
    }
    if (note->id <= 0)
        return;  // deleted meanwhile
    const auto t = StoredReminderSeconds(note->notetime);
    if (!t)
        return;  // its reminder was taken away
    const std::time_t now = now_();
    if (*t > now) {
        Arm(noteId, (*t - now) * 1000);
        return;
    }
    CTvkDataNote shown = *note;
    shown.notetime = FormatNoteTime(static_cast<std::time_t>(*t));
    host_.ShowReminder(shown);
}

}  // namespace tvk

/*
 * Gives the note editor its window title for each mode, copies a stored note's fields into a
 * draft, and says why a content cannot be saved.
 */
#include "messages/note_draft.h"

#include "messages/sms_rules.h"

namespace tvk {

std::u16string NoteDraft::Title() const {
    switch (mode) {
        case NoteMode::kNew:
            return u"新建笔记";
        case NoteMode::kEdit:
            return u"编辑笔记";
        case NoteMode::kReminder:
            return u"笔记提醒";
    }
    // Reached only for a mode value outside the three enumerators, which gives an empty title.
    return {};
}

NoteDraft DraftOfNote(const CTvkDataNote& note, NoteMode mode) {
    NoteDraft d;
    d.mode = mode;
    d.id = note.id;
    d.logid = note.logid;
    d.name = note.name;
    d.phone = note.phone;
    d.head = note.head;
    // reminder and timeText keep their defaults, so the draft shows "提醒时间" until the caller sets
    // them.
    d.content = note.content;
    return d;
}

std::u16string NoteRefusal(std::u16string_view content) {
    // An empty refusal means the content may be saved.
    return IsBlankText(content) ? u"请填写笔记内容后再保存" : u"";
}

}  // namespace tvk

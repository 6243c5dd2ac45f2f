#pragma once
// A note as the note editor "CNotepadEdit" holds it, in one of its three modes: a new note, an
// existing note being edited, or a note shown because its reminder time has come.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "data/records.h"

namespace tvk {

enum class NoteMode { kNew = 1, kEdit = 2, kReminder = 3 };

// What "ButtonTime" shows before a time is chosen, and once the user asked for none.
inline constexpr const char16_t* kNoTimeChosen = u"提醒时间";
inline constexpr const char16_t* kNoReminder = u"不提醒";

struct NoteDraft {
    NoteMode mode = NoteMode::kNew;
    int id = 0;     // the stored note (edit and reminder modes)
    int logid = 0;  // the call-log row the note was written from; 0 when none
    std::u16string name, phone, head, content;
    // The chosen reminder; none: the note is stored without one (empty notetime).
    std::optional<std::time_t> reminder;
    // What "ButtonTime" shows: kNoTimeChosen, kNoReminder or the time as shown.
    std::u16string timeText = kNoTimeChosen;

    // "新建笔记", "编辑笔记" or "笔记提醒".
    std::u16string Title() const;
};

// A stored note in the editor: its fields and the call it belongs to ("ButtonTime" still shows
// "提醒时间"; the caller says what it shows).
NoteDraft DraftOfNote(const CTvkDataNote& note, NoteMode mode);

// An entry of a call window's remarks panel: a note of the caller's number and the recording of
// the note's call ("" when the call has none), which the entry's play button plays.
struct Remark {
    CTvkDataNote note;
    std::u16string recordid;
};

// "请填写笔记内容后再保存" for a content that is empty or only blanks, else "".
std::u16string NoteRefusal(std::u16string_view content);

}  // namespace tvk

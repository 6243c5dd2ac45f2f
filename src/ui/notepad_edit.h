#pragma once
// CNotepadEdit: the note editor (skin dlg_notepad_info.ui) in its three modes: "新建笔记",
// "编辑笔记", and "笔记提醒", where a note whose time has come is shown to be read. It holds the
// draft (name, phone, head, content, the call it belongs to, the chosen reminder); "ButtonTime"
// opens the reminder-time dialog, "ButtonContacts" the contact picker, and "ButtonSave" asks the
// hub to store the note, closing when the hub took it.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "messages/note_draft.h"

namespace Ui {
class NotepadEditSkin;
}

namespace tvk {

class NoticeHost;
class NotesHost;
class CNotepadTime;
class MessageWindows;

class CNotepadEdit : public QWidget {
    Q_OBJECT
  public:
    CNotepadEdit(NotesHost& notes, NoticeHost& notices, MessageWindows& windows, const NoteDraft& draft);
    ~CNotepadEdit() override;

    // The draft as the fields hold it now.
    NoteDraft Draft() const;
    // A reminder time chosen in the reminder-time dialog.
    void SetReminder(const QString& text, std::time_t seconds);
    CNotepadTime* TimeDialog() const;

  private:
    void ShowTime(const QString& text);
    void ChooseTime();
    void Save();

    NotesHost& notes_;
    NoticeHost& notices_;
    MessageWindows& windows_;
    std::unique_ptr<Ui::NotepadEditSkin> ui_;
    NoteDraft draft_;
    QPointer<CNotepadTime> timeDialog_;
};

}  // namespace tvk

#pragma once
// The windows of SMS, templates and notes, and the rule that each kind is open at most once: a
// second "新建信息" while one is open brings the open one to the front instead, as do the
// conversation, the template dialog, the template picker and the note editor. Reminders "笔记提醒"
// are the exception: each due note has its window.
//
// Pages, list entries, call windows and the quick-call window open these windows through the
// process-wide instance (the desktop shell owns it), so none of them needs to be handed it.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "data/records.h"
#include "messages/note_draft.h"
#include "messages/sms_rules.h"

class QWidget;

namespace tvk {

class CDialogTemplate;
class CDialogTemplateList;
class CNotepadEdit;
class CSmsEdit;
class CSmsNew;
class MessagesHost;
class NoticeHost;
class NotesHost;

class MessageWindows {
  public:
    // The SMS and template windows ask `messages`, the note windows `notes`; `notices` says what
    // a window only tells.
    MessageWindows(MessagesHost& messages, NotesHost& notes, NoticeHost& notices);
    ~MessageWindows();
    MessageWindows(const MessageWindows&) = delete;
    MessageWindows& operator=(const MessageWindows&) = delete;

    // The instance of the running desktop program, or null.
    static MessageWindows* Instance();
    // Windows open centred on the main window.
    void SetMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }

    // "新建短信", with a recipient tile for `number` when one is given. Null when one was
    // already open (it is raised instead).
    CSmsNew* OpenNewSms(const QString& number = {}, std::optional<QPoint> at = std::nullopt);
    // The conversation with one number.
    CSmsEdit* OpenConversation(const QString& name, const QString& number);
    // "短信模版" for a new template (id -1) or an existing one.
    CDialogTemplate* OpenTemplate(const CTvkDataTempSMS& temp);
    // "选择模版": its choice becomes the text of the open new-message dialog, or of the open
    // conversation when there is no new-message dialog.
    CDialogTemplateList* OpenTemplatePicker();
    void UseTemplateText(const QString& text);
    // The note editor for a draft ("新建笔记" / "编辑笔记"), at a screen position or centred.
    CNotepadEdit* OpenNote(const NoteDraft& draft, std::optional<QPoint> at = std::nullopt);
    // The editor for the note of a call-log row: its note, or a new one tied to the call.
    CNotepadEdit* OpenNoteOfCall(const CTvkDataCallLog& call);
    // A note whose reminder time has come: a window "笔记提醒" of its own, on top.
    CNotepadEdit* OpenReminder(const CTvkDataNote& note);

    // Who a picker offers: the people of the SMS list (recent correspondents) or every contact.
    enum class PickFrom { kRecent, kContacts };
    // The contact picker "选择联系人", the one place the windows here open it, over `over`; the
    // chosen people come back to `done`.
    void PickContacts(PickFrom from, QWidget* over,
                      std::function<void(const std::vector<CTvkDataContact>&)> done);

    // The open window of each kind, or null.
    CSmsNew* NewSms() const;
    CSmsEdit* Conversation() const;
    CDialogTemplate* Template() const;
    CDialogTemplateList* TemplatePicker() const;
    CNotepadEdit* Note() const;
    std::vector<CNotepadEdit*> Reminders() const;

  private:
    QWidget* Place(QWidget* window, std::optional<QPoint> at);

    MessagesHost& messages_;
    NotesHost& notes_;
    NoticeHost& notices_;
    QWidget* mainWindow_ = nullptr;
    QPointer<CSmsNew> newSms_;
    QPointer<CSmsEdit> conversation_;
    QPointer<CDialogTemplate> template_;
    QPointer<CDialogTemplateList> picker_;
    QPointer<CNotepadEdit> note_;
    std::vector<QPointer<CNotepadEdit>> reminders_;
};

}  // namespace tvk

#pragma once
// What the SMS page, the notes page and their dialogs may ask of the hub. The hub keeps the rules
// (which refusal, what is stored, which page reloads); the windows keep layout and input. The
// headless program and the hub tests reach every rule through these interfaces. UI thread only.
#include <string>
#include <vector>

#include "data/records.h"
#include "messages/note_draft.h"
#include "messages/sms_rules.h"

namespace tvk {

// The SMS page (both of its views), the new-message and conversation dialogs, the template
// dialog and the template picker.
class MessagesHost {
  public:
    virtual ~MessagesHost() = default;

    // The account's messages and those without an account, newest first.
    virtual std::vector<CTvkDataSMS> LoadSms() = 0;
    // The same a part at a time, so a page shows the first ones while it reads on: at most
    // `limit` messages older than `beforeId` (INT_MAX for the newest).
    virtual std::vector<CTvkDataSMS> LoadSmsBefore(int beforeId, int limit) = 0;
    // The people to offer for "最近联系人": those of the page's messages, one per number.
    virtual std::vector<CTvkDataContact> RecentCorrespondents() = 0;
    // Every contact of the book, for "选择联系人".
    virtual std::vector<CTvkDataContact> AllContacts() = 0;
    // The account's messages with one number, newest first.
    virtual std::vector<CTvkDataSMS> Conversation(const std::u16string& number) = 0;
    // Deletes by id, without asking; the page reloads when one was deleted. True when one was.
    virtual bool DeleteSms(const std::vector<int>& ids) = 0;
    // "ButtonSend" of "新建短信": the typed number and the tiles are the recipients. A refusal is
    // shown and gives false; true once the messages went to the box (the dialog then closes).
    virtual bool SendNewSms(const std::u16string& typed, const std::vector<SmsRecipient>& tiles,
                            const std::u16string& text) = 0;
    // "btnSendSms" of the conversation with one number.
    virtual bool SendConversationSms(const std::u16string& name, const std::u16string& number,
                                     const std::u16string& text) = 0;

    // Templates are shared by every account of the installation; newest first.
    virtual std::vector<CTvkDataTempSMS> LoadTemplates() = 0;
    virtual bool DeleteTemplates(const std::vector<int>& ids) = 0;
    // "ButtonSave" of "短信模版": id -1 adds, another id changes that template, and the list
    // reloads. True: the dialog closes. A title or content missing, or a database that does not
    // take the template, is said so and gives false: the dialog stays open with the user's text.
    virtual bool SaveTemplate(const CTvkDataTempSMS& temp) = 0;
};

// The notes page, the note editor and the reminder-time dialog.
class NotesHost {
  public:
    virtual ~NotesHost() = default;

    // The account's notes, newest first, reminder times as shown; arms the reminders ahead.
    virtual std::vector<CTvkDataNote> LoadNotes() = 0;
    // The same a part at a time (at most `limit` notes older than `beforeId`), arming theirs.
    virtual std::vector<CTvkDataNote> LoadNotesBefore(int beforeId, int limit) = 0;
    // Deletes by id, without asking; the page reloads when one was deleted.
    virtual bool DeleteNotes(const std::vector<int>& ids) = 0;

    // The editor's content when it opens: a new note (for a number and call, or blank), an
    // existing note of the account, or the note of a call-log row ("编辑笔记" when the call has
    // one, else "新建笔记" tied to the call).
    virtual NoteDraft NewNote(const std::u16string& phone, const std::u16string& name, int logid) = 0;
    virtual NoteDraft EditNote(int noteId) = 0;
    virtual NoteDraft NoteOfCall(const CTvkDataCallLog& call) = 0;

    // "ButtonSave": a new note is added, an edited one changed, a reminder just closed; the notes
    // page reloads, and the call log too when a new note belongs to a call. True: the editor
    // closes. No content, or a database that does not take the note, is said so and gives false:
    // the editor stays open with the user's text.
    virtual bool SaveNote(const NoteDraft& draft) = 0;

    // The remarks panel of a call window: the notes of a number, newest first, each with the
    // recording of its call.
    virtual std::vector<Remark> Remarks(const std::u16string& number) = 0;
};

}  // namespace tvk

#pragma once
// The hub's side of SMS, templates and notes: what the SMS and notes pages and their dialogs ask
// (MessagesHost, NotesHost) answered with their tables (SMS, templates, notes, and the contacts
// and call log they show), the shell, the hub's SMS rules (PhoneActions), and the note reminders
// with their timers. Owned by CMainWndUI; UI thread only.
#include "data/notes_table.h"
#include "messages/messages_host.h"
#include "messages/note_reminders.h"

namespace tvk {

class EventSink;

class CallLogTable;
class ContactsTable;
class PhoneActions;
class SmsTable;
class TemplatesTable;
class UiShell;
class UserDatabase;

class MessagesHub final : public MessagesHost, public NotesHost, private ReminderHost {
  public:
    // What the SMS and notes side works with, all of it owned by the hub.
    struct Parts {
        MessageLoop& loop;  // the reminders' timers
        UiShell& shell;
        SmsTable& sms;
        TemplatesTable& templates;
        NotesTable& notes;
        ContactsTable& contacts;     // the SMS recipients to pick from
        CallLogTable& callLog;       // the recordings of the calls that remarks belong to
        const UserDatabase& userDb;  // the id of a note just added
        PhoneActions& phone;         // SMS go out by the hub's rules
        EventSink& events;           // note.due for other programs
    };
    explicit MessagesHub(Parts parts);

    NoteReminders& Reminders() { return reminders_; }
    // The reminders of the account's notes, without loading the notes (start-up, headless).
    // Returns how many were armed.
    int ArmReminders();
    // The current account changed: its reminders are armed, and those that came due while it
    // was away show.
    void OnAccountChanged();

    // ---- MessagesHost ----
    std::vector<CTvkDataSMS> LoadSms() override;
    std::vector<CTvkDataSMS> LoadSmsBefore(int beforeId, int limit) override;
    std::vector<CTvkDataContact> RecentCorrespondents() override;
    std::vector<CTvkDataContact> AllContacts() override;
    std::vector<CTvkDataSMS> Conversation(const std::u16string& number) override;
    bool DeleteSms(const std::vector<int>& ids) override;
    bool SendNewSms(const std::u16string& typed, const std::vector<SmsRecipient>& tiles,
                    const std::u16string& text) override;
    bool SendConversationSms(const std::u16string& name, const std::u16string& number,
                             const std::u16string& text) override;
    std::vector<CTvkDataTempSMS> LoadTemplates() override;
    bool DeleteTemplates(const std::vector<int>& ids) override;
    bool SaveTemplate(const CTvkDataTempSMS& temp) override;

    // ---- NotesHost ----
    std::vector<CTvkDataNote> LoadNotes() override;
    std::vector<CTvkDataNote> LoadNotesBefore(int beforeId, int limit) override;
    bool DeleteNotes(const std::vector<int>& ids) override;
    NoteDraft NewNote(const std::u16string& phone, const std::u16string& name, int logid) override;
    NoteDraft EditNote(int noteId) override;
    NoteDraft NoteOfCall(const CTvkDataCallLog& call) override;
    bool SaveNote(const NoteDraft& draft) override;
    std::vector<Remark> Remarks(const std::u16string& number) override;

  private:
    // ---- ReminderHost ----
    std::optional<CTvkDataNote> ReminderNote(int noteId) override;
    void ShowReminder(const CTvkDataNote& note) override;
    void ReminderNotice(const std::u16string& text) override;
    bool NoteOfAnotherAccount(int noteId) override;

    // The notes of a list read, after arming their reminders that lie ahead (every list of notes
    // read does).
    std::vector<CTvkDataNote> Shown(NoteList list);
    // A stored note as the editor shows it: its reminder chosen, "ButtonTime" showing the time.
    static NoteDraft DraftOf(const CTvkDataNote& stored, NoteMode mode);
    bool Refuse(const std::u16string& text);

    UiShell& shell_;
    PhoneActions& phone_;
    EventSink& events_;
    SmsTable& sms_;
    TemplatesTable& templates_;
    NotesTable& notes_;
    ContactsTable& contacts_;
    CallLogTable& callLog_;
    const UserDatabase& userDb_;
    NoteReminders reminders_;
};

}  // namespace tvk

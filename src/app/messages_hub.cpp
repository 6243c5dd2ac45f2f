#include "app/messages_hub.h"

#include "app/main_window.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "messages/note_time.h"
#include "messages/template_rules.h"

namespace tvk {
namespace {

// Deletes every id with `remove`, without asking; the page reloads when one was deleted.
template <class Remove>
bool DeleteEach(const std::vector<int>& ids, Remove remove, UiShell& shell, Page page) {
    bool deleted = false;
    for (int id : ids)
        deleted = remove(id) || deleted;
    if (deleted)
        shell.ReloadPage(page);
    return deleted;
}

}  // namespace

MessagesHub::MessagesHub(CMainWndUI& hub) : hub_(hub), reminders_(hub.Loop(), *this) {}

bool MessagesHub::Refuse(const std::u16string& text) {
    hub_.Notice(text);
    return false;
}

int MessagesHub::ArmReminders() {
    const int armed = reminders_.ArmAhead(hub_.Notes().ReminderTimes());
    if (armed > 0)
        spdlog::info("{} note reminders armed", armed);
    return armed;
}

std::vector<CTvkDataNote> MessagesHub::Shown(NoteList list) {
    reminders_.ArmAhead(list.reminders);
    return std::move(list.notes);
}

// ---- SMS -----------------------------------------------------------------------------------------

std::vector<CTvkDataSMS> MessagesHub::LoadSms() {
    return hub_.ListSms();
}

std::vector<CTvkDataSMS> MessagesHub::LoadSmsBefore(int beforeId, int limit) {
    return hub_.ListSmsBefore(beforeId, limit);
}

std::vector<CTvkDataContact> MessagesHub::RecentCorrespondents() {
    return Correspondents(hub_.ListSms());
}

std::vector<CTvkDataContact> MessagesHub::AllContacts() {
    return hub_.ListContacts();
}

std::vector<CTvkDataSMS> MessagesHub::Conversation(const std::u16string& number) {
    return hub_.ConversationSms(number);
}

bool MessagesHub::DeleteSms(const std::vector<int>& ids) {
    return DeleteEach(
        ids, [this](int id) { return hub_.DeleteSms(id); }, hub_.Shell(), Page::kSms);
}

bool MessagesHub::SendNewSms(const std::u16string& typed, const std::vector<SmsRecipient>& tiles,
                             const std::u16string& text) {
    const std::vector<SmsRecipient> recipients = ComposeRecipients(typed, tiles);
    if (auto refusal = NewSmsRefusal(recipients.size(), text, hub_.AnyAppLink()); !refusal.empty())
        return Refuse(refusal);
    std::vector<std::u16string> names, numbers;
    for (const SmsRecipient& r : recipients) {
        names.push_back(r.name);
        numbers.push_back(r.number);
    }
    return hub_.SendSms(std::move(names), std::move(numbers), text);
}

bool MessagesHub::SendConversationSms(const std::u16string& name, const std::u16string& number,
                                      const std::u16string& text) {
    if (auto refusal = ConversationSmsRefusal(text, hub_.AnyAppLink()); !refusal.empty())
        return Refuse(refusal);
    return hub_.SendSms({name}, {number}, text);
}

// ---- templates -----------------------------------------------------------------------------------

std::vector<CTvkDataTempSMS> MessagesHub::LoadTemplates() {
    return hub_.ListTemplates();
}

bool MessagesHub::DeleteTemplates(const std::vector<int>& ids) {
    return DeleteEach(
        ids, [this](int id) { return hub_.DeleteTemplate(id); }, hub_.Shell(), Page::kSms);
}

bool MessagesHub::SaveTemplate(const CTvkDataTempSMS& temp) {
    if (auto refusal = TemplateRefusal(temp.title, temp.content); !refusal.empty())
        return Refuse(refusal);
    // A template that could not be stored is said so, and the dialog keeps the user's text.
    if (!hub_.DBUtils::SaveTemplate(temp))
        return Refuse(u"保存模版失败，请稍后再试");
    hub_.Shell().ReloadPage(Page::kSms);
    return true;
}

// ---- notes ---------------------------------------------------------------------------------------

std::vector<CTvkDataNote> MessagesHub::LoadNotes() {
    return Shown(hub_.Notes().List());
}

std::vector<CTvkDataNote> MessagesHub::LoadNotesBefore(int beforeId, int limit) {
    return Shown(hub_.Notes().ListBefore(beforeId, limit));
}

bool MessagesHub::DeleteNotes(const std::vector<int>& ids) {
    return DeleteEach(
        ids, [this](int id) { return hub_.DeleteNote(id); }, hub_.Shell(), Page::kNotes);
}

NoteDraft MessagesHub::DraftOf(const CTvkDataNote& stored, NoteMode mode) {
    NoteDraft d = DraftOfNote(stored, mode);
    if (const auto t = StoredReminderSeconds(stored.notetime)) {
        d.reminder = static_cast<std::time_t>(*t);
        d.timeText = FormatNoteTime(*d.reminder);
    } else {
        d.timeText = kNoReminder;
    }
    return d;
}

NoteDraft MessagesHub::NewNote(const std::u16string& phone, const std::u16string& name, int logid) {
    NoteDraft d;
    d.mode = NoteMode::kNew;
    d.phone = phone;
    d.name = name;
    d.logid = logid;
    return d;
}

NoteDraft MessagesHub::EditNote(int noteId) {
    return DraftOf(hub_.NoteById(noteId), NoteMode::kEdit);
}

NoteDraft MessagesHub::NoteOfCall(const CTvkDataCallLog& call) {
    const CTvkDataNote note = hub_.DBUtils::NoteOfCall(call.id);
    if (note.id < 1)
        return NewNote(call.phone, call.name, call.id);
    return DraftOf(note, NoteMode::kEdit);
}

bool MessagesHub::SaveNote(const NoteDraft& draft) {
    if (auto refusal = NoteRefusal(draft.content); !refusal.empty())
        return Refuse(refusal);
    if (draft.mode == NoteMode::kReminder)
        return true;  // a reminder is only read

    CTvkDataNote note;
    note.id = draft.id;
    note.logid = draft.logid;
    note.name = draft.name;
    note.phone = draft.phone;
    note.head = draft.head;
    note.content = draft.content;
    note.notetime = draft.reminder ? ToU16(*draft.reminder) : u"";
    // A note that could not be stored is said so, and the editor keeps the user's text.
    if (draft.mode == NoteMode::kNew) {
        if (!hub_.AddNote(note))
            return Refuse(u"保存笔记失败，请稍后再试");
        note.id = static_cast<int>(hub_.LastInsertId());
        if (note.logid > 0)
            hub_.Shell().ReloadPage(Page::kCallLog);  // the call's entry now shows its note
    } else if (!hub_.UpdateNote(note)) {
        return Refuse(u"保存笔记失败，请稍后再试");
    }
    // The saved note's reminder follows its new time at once, also where no notes page reloads
    // (headless); the page's reload arms every reminder again.
    reminders_.Follow(note.id, note.notetime);
    hub_.Shell().ReloadPage(Page::kNotes);
    return true;
}

std::vector<Remark> MessagesHub::Remarks(const std::u16string& number) {
    std::vector<Remark> out;
    for (CTvkDataNote& note : Shown(hub_.Notes().ByNumber(number))) {
        std::u16string recordid;
        if (note.logid > 0)
            recordid = hub_.CallById(note.logid).recordid;
        out.push_back({std::move(note), std::move(recordid)});
    }
    return out;
}

// ---- reminders -----------------------------------------------------------------------------------

std::optional<CTvkDataNote> MessagesHub::ReminderNote(int noteId) {
    return hub_.ReadNote(noteId);
}

void MessagesHub::ShowReminder(const CTvkDataNote& note) {
    hub_.Shell().OpenNoteReminder(note);
}

void MessagesHub::ReminderNotice(const std::u16string& text) {
    hub_.Notice(text);
}

}  // namespace tvk

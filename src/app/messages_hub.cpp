/*
 * Answers the SMS and notes pages by reading from the SMS, templates, notes, contacts and call-log
 * tables, writing back through them, and reloading the affected shell page after a change. Sends
 * go through PhoneActions only when the SMS rules return an empty refusal; a non-empty refusal is
 * shown as a notice and becomes false through Refuse. Every list of notes read passes through
 * Shown, which arms the reminders ahead in that list, and SaveNote makes the saved note's reminder
 * follow its new time. As ReminderHost, the hub reads a due note, emits note.due with its fields,
 * then opens the reminder window.
 */
#include "app/messages_hub.h"

#include "app/event_sink.h"
#include "app/phone_actions.h"
#include "app/ui_shell.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "data/call_log_table.h"
#include "data/contacts_table.h"
#include "data/sms_table.h"
#include "data/templates_table.h"
#include "data/user_database.h"
#include "messages/note_time.h"
#include "messages/template_rules.h"
#include "platform/wall_clock_alarm.h"

namespace tvk {
namespace {

// Deletes every id with `remove`, without asking; the page reloads when one was deleted.
template <class Remove>
bool DeleteEach(const std::vector<int>& ids, Remove remove, UiShell& shell, Page page) {
    bool deleted = false;
    for (int id : ids)
        deleted = remove(id) || deleted;
    // One reload for the whole batch and none when nothing went: ids {3, 9} where only 9 exists
    // reload once and return true.
    if (deleted)
        shell.ReloadPage(page);
    return deleted;
}

}  // namespace

MessagesHub::MessagesHub(Parts parts)
    : shell_(parts.shell),
      phone_(parts.phone),
      events_(parts.events),
      sms_(parts.sms),
      templates_(parts.templates),
      notes_(parts.notes),
      contacts_(parts.contacts),
      callLog_(parts.callLog),
      userDb_(parts.userDb),
      reminders_(parts.loop, *this, NoteReminders::SystemClockMs, MakeWallClockAlarm) {}

// Shows the text and returns false, so a caller can tell the user and report failure in one
// `return Refuse(text)`.
bool MessagesHub::Refuse(const std::u16string& text) {
    shell_.ShowNotice(text);
    return false;
}

int MessagesHub::ArmReminders() {
    // Arms from the notes table's reminder times alone, without loading note rows; the count is
    // logged only when at least one was armed.
    const int armed = reminders_.ArmAhead(notes_.ReminderTimes());
    if (armed > 0)
        spdlog::info("{} note reminders armed", armed);
    return armed;
}

void MessagesHub::OnAccountChanged() {
    // The reminders learn of the change before the new account's reminder times are read and
    // armed.
    reminders_.OnAccountChanged();
    ArmReminders();
}

bool MessagesHub::NoteOfAnotherAccount(int noteId) {
    const std::optional<std::u16string> owner = notes_.Owner(noteId);
    // A note with no recorded owner counts as this account's; only a present owner that differs
    // from the current account gives true.
    return owner && *owner != userDb_.Account();
}

std::vector<CTvkDataNote> MessagesHub::Shown(NoteList list) {
    // Arming is a side effect of every note list handed to a page; the list comes by value so its
    // notes can be moved out.
    reminders_.ArmAhead(list.reminders);
    return std::move(list.notes);
}

// ---- SMS -----------------------------------------------------------------------------------------

std::vector<CTvkDataSMS> MessagesHub::LoadSms() {
    return sms_.List();
}

std::vector<CTvkDataSMS> MessagesHub::LoadSmsBefore(int beforeId, int limit) {
    return sms_.ListBefore(beforeId, limit);
}

std::vector<CTvkDataContact> MessagesHub::RecentCorrespondents() {
    // Correspondents are derived from the whole SMS list, not from the contacts table.
    return Correspondents(sms_.List());
}

std::vector<CTvkDataContact> MessagesHub::AllContacts() {
    return contacts_.List();
}

std::vector<CTvkDataSMS> MessagesHub::Conversation(const std::u16string& number) {
    return sms_.Conversation(number);
}

bool MessagesHub::DeleteSms(const std::vector<int>& ids) {
    return DeleteEach(
        ids, [this](int id) { return sms_.Delete(id); }, shell_, Page::kSms);
}

bool MessagesHub::SendNewSms(const std::u16string& typed, const std::vector<SmsRecipient>& tiles,
                             const std::u16string& text) {
    // Typed text and picked tiles merge into one recipient list first, so the count checked below
    // covers both.
    const std::vector<SmsRecipient> recipients = ComposeRecipients(typed, tiles);
    // The refusal depends on the recipient count, the text and whether any box has an app link; an
    // empty string lets the send go ahead.
    if (auto refusal = NewSmsRefusal(recipients.size(), text, phone_.AnyAppLink()); !refusal.empty())
        return Refuse(refusal);
    // SendSms takes names and numbers as parallel vectors, so index i of each belongs to the same
    // recipient.
    std::vector<std::u16string> names, numbers;
    for (const SmsRecipient& r : recipients) {
        names.push_back(r.name);
        numbers.push_back(r.number);
    }
    return phone_.SendSms(std::move(names), std::move(numbers), text);
}

bool MessagesHub::SendConversationSms(const std::u16string& name, const std::u16string& number,
                                      const std::u16string& text) {
    if (auto refusal = ConversationSmsRefusal(text, phone_.AnyAppLink()); !refusal.empty())
        return Refuse(refusal);
    // A conversation has one recipient, so each vector carries one element.
    return phone_.SendSms({name}, {number}, text);
}

// ---- templates -----------------------------------------------------------------------------------

std::vector<CTvkDataTempSMS> MessagesHub::LoadTemplates() {
    return templates_.List();
}

bool MessagesHub::DeleteTemplates(const std::vector<int>& ids) {
    // Templates are listed on the SMS page, so deleting them reloads Page::kSms.
    return DeleteEach(
        ids, [this](int id) { return templates_.Delete(id); }, shell_, Page::kSms);
}

bool MessagesHub::SaveTemplate(const CTvkDataTempSMS& temp) {
    // Title and content are checked before any write, so a refusal leaves the table untouched.
    if (auto refusal = TemplateRefusal(temp.title, temp.content); !refusal.empty())
        return Refuse(refusal);
    // A template that could not be stored is said so, and the dialog keeps the user's text.
    if (!templates_.Save(temp))
        return Refuse(u"保存模版失败，请稍后再试");
    shell_.ReloadPage(Page::kSms);
    return true;
}

// ---- notes ---------------------------------------------------------------------------------------

std::vector<CTvkDataNote> MessagesHub::LoadNotes() {
    return Shown(notes_.List());
}

std::vector<CTvkDataNote> MessagesHub::LoadNotesBefore(int beforeId, int limit) {
    return Shown(notes_.ListBefore(beforeId, limit));
}

bool MessagesHub::DeleteNotes(const std::vector<int>& ids) {
    return DeleteEach(
        ids, [this](int id) { return notes_.Delete(id); }, shell_, Page::kNotes);
}

NoteDraft MessagesHub::DraftOf(const CTvkDataNote& stored, NoteMode mode) {
    NoteDraft d = DraftOfNote(stored, mode);
    // Only a stored time that StoredReminderSeconds accepts becomes the draft's reminder;
    // otherwise reminder stays empty and the time text is kNoReminder.
    if (const auto t = StoredReminderSeconds(stored.notetime)) {
        d.reminder = static_cast<std::time_t>(*t);
        d.timeText = FormatNoteTime(*d.reminder);
    } else {
        d.timeText = kNoReminder;
    }
    return d;
}

NoteDraft MessagesHub::NewNote(const std::u16string& phone, const std::u16string& name, int logid) {
    // logid ties the note to the call it was opened from; SaveNote reloads the call log when it is
    // above zero.
    NoteDraft d;
    d.mode = NoteMode::kNew;
    d.phone = phone;
    d.name = name;
    d.logid = logid;
    return d;
}

NoteDraft MessagesHub::EditNote(int noteId) {
    return DraftOf(notes_.ById(noteId), NoteMode::kEdit);
}

NoteDraft MessagesHub::NoteOfCall(const CTvkDataCallLog& call) {
    const CTvkDataNote note = notes_.OfCall(call.id);
    // An id below 1 from OfCall means the call has no note yet, so a new draft bound to the call's
    // phone, name and id is returned instead.
    if (note.id < 1)
        return NewNote(call.phone, call.name, call.id);
    return DraftOf(note, NoteMode::kEdit);
}

bool MessagesHub::SaveNote(const NoteDraft& draft) {
    if (auto refusal = NoteRefusal(draft.content); !refusal.empty())
        return Refuse(refusal);
    // A draft in reminder mode passes the content check and succeeds without touching the table.
    if (draft.mode == NoteMode::kReminder)
        return true;  // a reminder is only read

    CTvkDataNote note;
    note.id = draft.id;
    note.logid = draft.logid;
    note.name = draft.name;
    note.phone = draft.phone;
    note.head = draft.head;
    note.content = draft.content;
    // No reminder is stored as an empty notetime, a set one as its time_t converted by ToU16.
    note.notetime = draft.reminder ? ToU16(*draft.reminder) : u"";
    // A note that could not be stored is said so, and the editor keeps the user's text.
    if (draft.mode == NoteMode::kNew) {
        if (!notes_.Add(note))
            return Refuse(u"保存笔记失败，请稍后再试");
        // The new row's id is read right after Add, so Follow below is keyed on the stored note
        // rather than the draft's id.
        note.id = static_cast<int>(userDb_.LastInsertId());
        if (note.logid > 0)
            shell_.ReloadPage(Page::kCallLog);  // the call's entry now shows its note
    } else if (!notes_.Update(note)) {
        return Refuse(u"保存笔记失败，请稍后再试");
    }
    // The saved note's reminder follows its new time at once, also where no notes page reloads
    // (headless); the page's reload arms every reminder again.
    reminders_.Follow(note.id, note.notetime);
    shell_.ReloadPage(Page::kNotes);
    return true;
}

std::vector<Remark> MessagesHub::Remarks(const std::u16string& number) {
    std::vector<Remark> out;
    // The notes for the number are armed through Shown, then each is paired with its call's
    // recordid, left empty when logid is 0 or below.
    for (CTvkDataNote& note : Shown(notes_.ByNumber(number))) {
        std::u16string recordid;
        if (note.logid > 0)
            recordid = callLog_.ById(note.logid).recordid;
        out.push_back({std::move(note), std::move(recordid)});
    }
    return out;
}

// ---- reminders -----------------------------------------------------------------------------------

std::optional<CTvkDataNote> MessagesHub::ReminderNote(int noteId) {
    return notes_.Read(noteId);
}

void MessagesHub::ShowReminder(const CTvkDataNote& note) {
    // The due note goes out as a note.due event carrying its id, number, name, content and log id
    // in UTF-8 before the reminder window opens.
    Json::Value due;
    due["note_id"] = note.id;
    due["number"] = U8(note.phone);
    due["name"] = U8(note.name);
    due["content"] = U8(note.content);
    due["log_id"] = note.logid;
    events_.Emit("note.due", {}, due);
    shell_.OpenNoteReminder(note);
}

void MessagesHub::ReminderNotice(const std::u16string& text) {
    shell_.ShowNotice(text);
}

}  // namespace tvk

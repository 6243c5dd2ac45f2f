/*
 * Tracks the SMS, template and note windows with one QPointer per kind plus a list for reminders,
 * and opens them for the rest of the program through the instance registered at construction. Each
 * Open call first tries Raise on the stored pointer. Only when that finds nothing visible does it
 * build a window, store it and hand it to Place, which gives it the main window as owner and moves
 * it to the given point or centres it. Reminders skip both the single-window rule and Place, and
 * the getters count a hidden window as closed.
 */
#include "ui/message_windows.h"

#include <QPoint>
#include <QWidget>

#include "common/log.h"
#include "common/text.h"
#include "messages/messages_host.h"
#include "ui/dialog_frame.h"
#include "ui/dialog_template.h"
#include "ui/dialog_template_list.h"
#include "ui/notepad_edit.h"
#include "ui/qt_text.h"
#include "ui/sms_contacts.h"
#include "ui/sms_edit.h"
#include "ui/sms_new.h"

namespace tvk {
namespace {

// Set by the constructor and cleared only by the destructor of that same object, so destroying an
// earlier instance never clears a later one.
MessageWindows* g_instance = nullptr;

// A window that closed is gone, even while its deletion waits for the event loop.
template <class W>
bool IsOpen(const QPointer<W>& window) {
    return window && window->isVisible();
}

// A window of a kind that is already open comes to the front instead of a second one.
template <class W>
bool Raise(const QPointer<W>& open) {
    if (!IsOpen(open))
        return false;
    // showNormal also restores a minimised window before it is raised and given the keyboard.
    open->showNormal();
    open->raise();
    open->activateWindow();
    return true;
}

}  // namespace

MessageWindows::MessageWindows(MessagesHost& messages, NotesHost& notes, NoticeHost& notices)
    : messages_(messages), notes_(notes), notices_(notices) {
    g_instance = this;
}

MessageWindows::~MessageWindows() {
    if (g_instance == this)
        g_instance = nullptr;
    // Windows still alive are deleted here; a pointer already nulled by an earlier deletion turns
    // the delete into a no-op.
    delete newSms_.data();
    delete conversation_.data();
    delete template_.data();
    delete picker_.data();
    delete note_.data();
    for (auto& r : reminders_)
        delete r.data();
}

MessageWindows* MessageWindows::Instance() {
    return g_instance;
}

// Each getter returns null for a window that is hidden, even if it has not been deleted yet.
CSmsNew* MessageWindows::NewSms() const {
    return IsOpen(newSms_) ? newSms_.data() : nullptr;
}
CSmsEdit* MessageWindows::Conversation() const {
    return IsOpen(conversation_) ? conversation_.data() : nullptr;
}
CDialogTemplate* MessageWindows::Template() const {
    return IsOpen(template_) ? template_.data() : nullptr;
}
CDialogTemplateList* MessageWindows::TemplatePicker() const {
    return IsOpen(picker_) ? picker_.data() : nullptr;
}
CNotepadEdit* MessageWindows::Note() const {
    return IsOpen(note_) ? note_.data() : nullptr;
}

QWidget* MessageWindows::Place(QWidget* window, std::optional<QPoint> at) {
    // Owned by the main window, as every dialog is (also while the main window is in the tray).
    GiveOwner(window, mainWindow_);
    if (at) {
        window->move(*at);
    } else {
        CentreOver(window, mainWindow_);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

CSmsNew* MessageWindows::OpenNewSms(const QString& number, std::optional<QPoint> at) {
    // When a new-message window is already open, the number still joins it as a recipient, but the
    // caller gets null, so a non-null result means a new window.
    if (Raise(newSms_)) {
        if (!number.isEmpty())
            newSms_->AddRecipient(QString(), number);
        return nullptr;
    }
    newSms_ = new CSmsNew(messages_, *this);
    if (!number.isEmpty())
        newSms_->AddRecipient(QString(), number);
    Place(newSms_, at);
    return newSms_;
}

CSmsEdit* MessageWindows::OpenConversation(const QString& name, const QString& number) {
    if (Raise(conversation_))
        return nullptr;
    conversation_ = new CSmsEdit(messages_, *this, name, number);
    Place(conversation_, std::nullopt);
    return conversation_;
}

CDialogTemplate* MessageWindows::OpenTemplate(const CTvkDataTempSMS& temp) {
    if (Raise(template_))
        return nullptr;
    template_ = new CDialogTemplate(messages_, temp);
    Place(template_, std::nullopt);
    return template_;
}

CDialogTemplateList* MessageWindows::OpenTemplatePicker() {
    if (Raise(picker_))
        return nullptr;
    picker_ = new CDialogTemplateList(messages_, *this);
    Place(picker_, std::nullopt);
    return picker_;
}

void MessageWindows::UseTemplateText(const QString& text) {
    // The new-message window wins over the conversation; with neither open, the text is dropped.
    if (IsOpen(newSms_)) {
        newSms_->SetText(text);
    } else if (IsOpen(conversation_)) {
        conversation_->SetText(text);
    }
}

CNotepadEdit* MessageWindows::OpenNote(const NoteDraft& draft, std::optional<QPoint> at) {
    if (Raise(note_))
        return nullptr;
    note_ = new CNotepadEdit(notes_, notices_, *this, draft);
    Place(note_, at);
    return note_;
}

CNotepadEdit* MessageWindows::OpenNoteOfCall(const CTvkDataCallLog& call) {
    // NotesHost turns the call into a draft; the editor opens centred, since no point is given.
    return OpenNote(notes_.NoteOfCall(call));
}

CNotepadEdit* MessageWindows::OpenReminder(const CTvkDataNote& note) {
    NoteDraft draft = DraftOfNote(note, NoteMode::kReminder);
    // An empty notetime is shown as kNoReminder in the read-only window.
    draft.timeText = note.notetime.empty() ? std::u16string(kNoReminder) : note.notetime;
    // Deleted reminder windows leave null pointers behind; pruning them here keeps the list from
    // growing with each reminder.
    std::erase_if(reminders_, [](const QPointer<CNotepadEdit>& w) { return w.isNull(); });
    auto* window = new CNotepadEdit(notes_, notices_, *this, draft);
    reminders_.emplace_back(window);
    // Reminders come up in the middle of the screen, whether or not the main window is there.
    CentreOver(window, nullptr);
    // Unlike Place, no owner is given, and the window is only shown and raised, not activated.
    window->show();
    window->raise();
    return window;
}

std::vector<CNotepadEdit*> MessageWindows::Reminders() const {
    std::vector<CNotepadEdit*> out;
    for (const auto& w : reminders_) {
        // A reminder that is hidden but not yet deleted is left out.
        if (IsOpen(w))
            out.push_back(w);
    }
    return out;
}

void MessageWindows::PickContacts(PickFrom from, QWidget* over,
                                  std::function<void(const std::vector<CTvkDataContact>&)> done) {
    // The list is fetched once, before the picker opens.
    const std::vector<CTvkDataContact> people =
        from == PickFrom::kRecent ? messages_.RecentCorrespondents() : messages_.AllContacts();
    CSmsContacts::Open(over, people,
                       [done = std::move(done)](std::vector<CTvkDataContact> chosen) { done(chosen); });
}

}  // namespace tvk

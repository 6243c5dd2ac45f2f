#include "app/contacts_hub.h"

#include "app/account_session.h"
#include "app/contact_book.h"
#include "app/contact_book_reader.h"
#include "app/phone_actions.h"
#include "app/ui_shell.h"
#include "common/log.h"
#include "common/message_loop.h"
#include "common/text.h"
#include "data/call_log_table.h"
#include "data/contacts_table.h"
#include "data/location_database.h"
#include "data/notes_table.h"
#include "messages/note_reminders.h"

namespace tvk {

ContactsHub::ContactsHub(Parts parts)
    : loop_(parts.loop),
      shell_(parts.shell),
      contacts_(parts.contacts),
      notes_(parts.notes),
      callLog_(parts.callLog),
      location_(parts.location),
      session_(parts.session),
      userDbPath_(std::move(parts.userDbPath)),
      reminders_(parts.reminders),
      phone_(parts.phone) {}

ContactsHub::~ContactsHub() = default;

// ---- the list ----------------------------------------------------------------------------------

void ContactsHub::ListContactBook(
    const std::u16string& key, std::function<void(std::vector<CTvkDataContact> sorted, bool complete)> show) {
    if (!reader_)
        reader_ = std::make_unique<ContactBookReader>(loop_, U16(userDbPath_));
    reader_->Read(session_.Scope(), key, std::move(show));
}

void ContactsHub::CancelContactBook() {
    if (reader_)
        reader_->Cancel();
}

void ContactsHub::ReleaseContactBook(std::vector<CTvkDataContact> book) {
    if (reader_ && !book.empty())
        reader_->Release(std::move(book));
}

std::vector<CTvkDataContact> ContactsHub::LoadContacts() {
    return ReadContactBook(contacts_, u"");
}

std::vector<CTvkDataContact> ContactsHub::SearchContactBook(const std::u16string& key) {
    return ReadContactBook(contacts_, key);
}

void ContactsHub::DialContact(const CTvkDataContact& contact, bool viaPhone) {
    phone_.DialByHand(contact.phone, viaPhone);
}

void ContactsHub::Notice(const std::u16string& text) {
    shell_.ShowNotice(text);
}

// ---- deleting ----------------------------------------------------------------------------------

void ContactsHub::AskDeleteContact(const CTvkDataContact& contact) {
    const int id = contact.id;
    shell_.AskConfirmation(u"删除联系人", DeleteContactQuestion(contact.name),
                           [this, id] { DeleteContact(id); });
}

void ContactsHub::AskClearContacts() {
    shell_.AskConfirmation(u"删除联系人", kClearContactsQuestion, [this] { ClearContacts(); });
}

bool ContactsHub::DeleteContact(int id) {
    // A failure is said and leaves the list as it is.
    if (!contacts_.Delete(id)) {
        shell_.ShowNotice(u"删除联系人失败");
        return false;
    }
    RefreshAllPages();
    return true;
}

bool ContactsHub::ClearContacts() {
    // A failure is said and leaves the list as it is.
    if (!contacts_.DeleteOwn()) {
        shell_.ShowNotice(u"清空联系人出错");
        return false;
    }
    RefreshAllPages();
    return true;
}

void ContactsHub::RefreshAllPages() {
    for (Page page : {Page::kContacts, Page::kCallLog, Page::kSms, Page::kNotes})
        shell_.ReloadPage(page);
}

// ---- saving ------------------------------------------------------------------------------------

std::optional<CTvkDataContact> ContactsHub::SaveContact(CTvkDataContact contact) {
    if (contact.name.empty() || contact.phone.empty()) {
        shell_.ShowNotice(u"请填写联系人姓名和手机号再保存");
        return std::nullopt;
    }
    // `other` (an imported vCard's NOTE, a call list's remark, the cloud's remark) has no field
    // in the window: the record keeps it, so an edit of what the window shows does not lose it.
    // A new contact starts without one.
    contact.guisudi = location_.Describe(contact.phone);
    const bool adding = contact.id < 1;
    const bool ok = adding ? contacts_.Add(contact) : contacts_.Update(contact);
    if (!ok) {
        spdlog::error("Could not save the contact {} ({})", U8(contact.name), U8(contact.phone));
        return std::nullopt;
    }
    CTvkDataContact stored = contact;
    if (adding) {
        // The new row, or the contact that already had this number (nothing was added then): the
        // window shows what the book holds, and a later edit updates that row.
        const CTvkDataContact found = contacts_.ByNumber(NormalisePhone(contact.phone));
        if (found.id > 0)
            stored = found;
    }
    stored.indexLetter = stored.nameindex.empty() ? char16_t{0} : stored.nameindex[0];
    RefreshAllPages();
    return stored;
}

ContactDetails ContactsHub::Details(const CTvkDataContact& contact) {
    ContactDetails d;
    d.name = contact.name;
    // Contacts stored by other paths may carry no location yet.
    const std::u16string location = contact.guisudi.empty() && !contact.phone.empty()
                                        ? location_.Describe(contact.phone)
                                        : contact.guisudi;
    d.phone = contact.phone.empty() ? u"" : contact.phone + u" (" + location + u")";
    d.email = contact.email;
    d.company = contact.company;
    d.home = contact.home;
    if (!contact.phone.empty()) {
        NoteList notes = notes_.ByNumber(contact.phone);
        reminders_.ArmAhead(notes.reminders);  // as every list of notes read does
        d.notes = std::move(notes.notes);
        d.calls = callLog_.ByNumber(contact.phone);
    }
    return d;
}

// ---- the contact window ------------------------------------------------------------------------

void ContactsHub::OpenContact(const CTvkDataContact& contact) {
    OpenWindow(contact, CContactInfo::Mode::kView);
}

void ContactsHub::OpenNewContact(const std::u16string& number) {
    CTvkDataContact contact;
    contact.phone = number;
    OpenWindow(std::move(contact), CContactInfo::Mode::kAdd);
}

void ContactsHub::OpenContactOfNumber(const std::u16string& number) {
    const CTvkDataContact contact = contacts_.ByNumber(number);
    if (contact.id > 0) {
        OpenContact(contact);
    } else {
        OpenNewContact(number);
    }
}

void ContactsHub::OpenWindow(CTvkDataContact contact, CContactInfo::Mode mode) {
    if (window_) {
        spdlog::info("A contact window is open already: no second one opens");
        return;
    }
    window_ = std::make_unique<CContactInfo>(*this, shell_, std::move(contact), mode);
}

void ContactsHub::ReleaseWindow(CContactInfo* window) {
    if (!window_ || window_.get() != window)
        return;
    // The window may be inside one of its own methods: it is destroyed on the next turn.
    std::shared_ptr<CContactInfo> closing(std::move(window_));
    loop_.post([closing] {});
}

void ContactsHub::CloseWindow() {
    window_.reset();
}

}  // namespace tvk

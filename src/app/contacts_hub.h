#pragma once
// ContactsHub: the hub's side of the contact book — reloading and searching the list, the
// contact window (one at a time) and its save, deleting one contact or all of the account's,
// and refreshing every page after a change so names shown elsewhere follow it. It reads and
// writes the contacts table, and reads the notes, the call log and the number locations; the
// screen is reached only through UiShell, the dial rules through PhoneActions. UI thread only (the
// page's list is read on a worker of its own: contact_book_reader.h).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/contact_info.h"
#include "app/contact_names.h"
#include "app/contacts_host.h"

namespace tvk {

class AccountSession;
class CallLogTable;
class ContactBookReader;
class ContactsTable;
class LocationDatabase;
class MessageLoop;
class NoteReminders;
class NotesTable;
class PhoneActions;
class UiShell;

class ContactsHub : public ContactsHost, public ContactWindowHost {
  public:
    // What the contact book works with, all of it owned by the hub.
    struct Parts {
        MessageLoop& loop;
        UiShell& shell;
        ContactsTable& contacts;
        NotesTable& notes;  // the notes and calls of the view panel
        CallLogTable& callLog;
        LocationDatabase& location;
        const AccountSession& session;  // whose book the page lists
        std::string userDbPath;         // the page's list is read on a connection of its own
        NoteReminders& reminders;       // every list of notes read arms its reminders
        PhoneActions& phone;            // the row buttons dial
    };
    explicit ContactsHub(Parts parts);
    ~ContactsHub() override;
    ContactsHub(const ContactsHub&) = delete;
    ContactsHub& operator=(const ContactsHub&) = delete;

    // ---- ContactsHost ----
    void ListContactBook(
        const std::u16string& key,
        std::function<void(std::vector<CTvkDataContact> sorted, bool complete)> show) override;
    void CancelContactBook() override;
    void ReleaseContactBook(std::vector<CTvkDataContact> book) override;
    void DialContact(const CTvkDataContact& contact, bool viaPhone) override;
    void AskDeleteContact(const CTvkDataContact& contact) override;
    void AskClearContacts() override;
    void OpenContact(const CTvkDataContact& contact) override;
    void OpenNewContact(const std::u16string& number) override;
    void OpenContactOfNumber(const std::u16string& number) override;
    void Notice(const std::u16string& text) override;

    // The same lists as ListContactBook, read at once on the hub's own connection.
    std::vector<CTvkDataContact> LoadContacts();
    std::vector<CTvkDataContact> SearchContactBook(const std::u16string& key);

    // Saves a contact built from the edit fields: `id` < 1 adds it (number normalised; a number
    // the account already has adds nothing and still succeeds), else updates it (id kept). An
    // empty name or number is refused with "请填写联系人姓名和手机号再保存". On success every
    // page reloads and the contact as the book now holds it is returned.
    std::optional<CTvkDataContact> SaveContact(CTvkDataContact contact) override;
    // Deleting without asking (the answers of the confirmation); every page reloads on success.
    bool DeleteContact(int id);
    bool ClearContacts();
    // Reloads the contacts, call-log, SMS and notes pages.
    void RefreshAllPages();
    // The details of the view panel.
    ContactDetails Details(const CTvkDataContact& contact) override;

    // The open contact window, or null.
    CContactInfo* Window() const { return window_.get(); }
    // The window closed itself: it goes on the next turn (it may be inside its own method).
    void ReleaseWindow(CContactInfo* window) override;
    // Closes the open window now (the program ends).
    void CloseWindow();

    // Rows of the call log (or SMS) show the name and picture of the account's contact with
    // their number, so a saved or renamed contact shows at once; other rows keep their own.
    template <class Row>
    std::vector<Row> WithContactNames(std::vector<Row> rows);

  private:
    void OpenWindow(CTvkDataContact contact, CContactInfo::Mode mode);

    MessageLoop& loop_;
    UiShell& shell_;
    ContactsTable& contacts_;
    NotesTable& notes_;
    CallLogTable& callLog_;
    LocationDatabase& location_;
    const AccountSession& session_;
    const std::string userDbPath_;
    NoteReminders& reminders_;
    PhoneActions& phone_;
    std::unique_ptr<CContactInfo> window_;
    std::unique_ptr<ContactBookReader> reader_;  // made with the first list asked for
};

template <class Row>
std::vector<Row> ContactsHub::WithContactNames(std::vector<Row> rows) {
    if (!rows.empty())
        ContactNames(contacts_).PutOn(rows);
    return rows;
}

}  // namespace tvk

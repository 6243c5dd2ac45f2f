#pragma once
// What the contacts page, the contact picker and the right panel's search may ask of the hub.
// The rules (which rows, in which order, what is asked before a delete, the one contact window)
// live behind it, so the headless program and the hub tests reach every one of them. All calls
// come on the UI thread.
#include <functional>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class ContactsHost {
  public:
    virtual ~ContactsHost() = default;

    // The list for the search box's `key`: an empty key gives the whole book of the current
    // account (its own rows and rows of no account), any other key the account's own contacts
    // whose name, number or name index contain it (ASCII case ignored); sorted by name index. A
    // database that cannot be read gives an empty list. It is read off the UI thread: `show`
    // runs later on the UI thread with the list (`complete`), unless ListContactBook or
    // CancelContactBook was called again before it arrived (a newer keystroke supersedes an
    // older one). For a large book it runs first with the first contacts of the list only
    // (`complete` false): a screenful to show while the rest is read.
    virtual void ListContactBook(
        const std::u16string& key,
        std::function<void(std::vector<CTvkDataContact> sorted, bool complete)> show) = 0;
    // The list asked for last is not wanted any more: its `show` never runs.
    virtual void CancelContactBook() = 0;
    // A list the page shows no more. Freeing 100,000 contacts takes tens of ms: the reading
    // worker does it, not the UI thread.
    virtual void ReleaseContactBook(std::vector<CTvkDataContact> book) = 0;

    // Row buttons: dial the number on the fixed line or through the phone, call window shown.
    virtual void DialContact(const CTvkDataContact& contact, bool viaPhone) = 0;
    // Asks "删除联系人" first; the contact goes only when the user agrees.
    virtual void AskDeleteContact(const CTvkDataContact& contact) = 0;
    // Asks "删除联系人" ("您确定清空本地联系人吗？") first; then the account's contacts go.
    virtual void AskClearContacts() = 0;

    // The contact window. Only one exists at a time: while it is open these do nothing.
    // "联系人详情" for a contact.
    virtual void OpenContact(const CTvkDataContact& contact) = 0;
    // "添加联系人", empty or with the number filled in.
    virtual void OpenNewContact(const std::u16string& number) = 0;
    // The window for a number of the call log or a call window: its contact when the number is
    // one of the account's contacts, else "添加联系人" with the number.
    virtual void OpenContactOfNumber(const std::u16string& number) = 0;

    // A notice in the message box "Tovrilka提醒".
    virtual void Notice(const std::u16string& text) = 0;
};

}  // namespace tvk

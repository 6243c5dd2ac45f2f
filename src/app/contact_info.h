#pragma once
// CContactInfo: the logic of the contact window (skin contact_info.ui). It shows a contact in
// the view panel "PanelDetails" or edits one in the panel "PanelAdd", and saves through the
// hub's contact rules. The window itself is drawn by the UiShell (a Qt window, or state in
// headless mode) and hands its buttons back here.
//
// The window reaches the contact book only through ContactWindowHost (ContactsHub implements it).
//
// View mode "联系人详情": "InfoName", "InfoPhone" (number + " (" + location + ")"), "InfoEmail",
// "InfoCompany", "InfoHome", the notes about the number and the calls with it; "ButtonEdit"
// opens the edit panel. Add mode "添加联系人": the edit panel, empty or with a number.
// "ButtonSave" saves and shows the view; "ButtonCancel" shows the view without saving.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class CContactInfo;
class UiShell;

// The texts of the edit panel: "EditName", "EditPhone", "EditEmail", "EditCompany", "EditHome".
struct ContactFields {
    std::u16string name{}, phone{}, email{}, company{}, home{};
};

// What the view panel shows.
struct ContactDetails {
    std::u16string name, phone, email, company, home;  // phone: "13800138000 (移动|北京)"
    std::vector<CTvkDataNote> notes;                   // notes about the number, newest first
    std::vector<CTvkDataCallLog> calls;                // calls with the number, newest first
};

// The contact window as drawn.
class ContactWindowView {
  public:
    virtual ~ContactWindowView() = default;
    virtual void SetTitle(const std::u16string& title) = 0;
    // The view panel with these texts (the edit panel hides).
    virtual void ShowDetails(const ContactDetails& details) = 0;
    // The edit panel with its fields filled in (the view panel hides).
    virtual void ShowEditor(const ContactFields& fields) = 0;
    // Brings the window up.
    virtual void Show() = 0;
    // The window goes away (the logic is released right after).
    virtual void Close() = 0;
};

// What the contact window asks of the contact book.
class ContactWindowHost {
  public:
    virtual ~ContactWindowHost() = default;
    // What the view panel shows of `contact`.
    virtual ContactDetails Details(const CTvkDataContact& contact) = 0;
    // Saves the contact with the book's rules; the contact as the book now holds it, or nothing
    // when the save was refused or failed.
    virtual std::optional<CTvkDataContact> SaveContact(CTvkDataContact contact) = 0;
    // The window closed itself: it goes on the next turn (it may be inside its own method).
    virtual void ReleaseWindow(CContactInfo* window) = 0;
};

class CContactInfo {
  public:
    enum class Mode { kView, kAdd };

    // View mode shows `contact`; add mode edits it (a new contact, perhaps with a number).
    // `shell` draws the window.
    CContactInfo(ContactWindowHost& book, UiShell& shell, CTvkDataContact contact, Mode mode);
    ~CContactInfo();
    CContactInfo(const CContactInfo&) = delete;
    CContactInfo& operator=(const CContactInfo&) = delete;

    // "ButtonEdit": the edit panel with the contact's values.
    void Edit();
    // "ButtonSave": refused with "请填写联系人姓名和手机号再保存" when the name or the number is
    // empty (the edit panel stays); a failed save changes nothing. On success the view shows the
    // contact as the book holds it and every page reloads. True when saved.
    bool Save(const ContactFields& fields);
    // "ButtonCancel": the view panel again, nothing saved.
    void Cancel();
    // "btnClosed", or the window closed by the window system.
    void Close();

    std::u16string Title() const;
    bool Editing() const { return editing_; }
    const CTvkDataContact& Contact() const { return contact_; }
    ContactWindowView& View() { return *view_; }

  private:
    void ShowDetails();

    ContactWindowHost& book_;
    CTvkDataContact contact_;
    Mode mode_;
    bool editing_ = false;
    std::unique_ptr<ContactWindowView> view_;
};

}  // namespace tvk

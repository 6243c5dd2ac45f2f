/*
 * Drives one contact window: the constructor asks the UiShell for a view and shows either the
 * editor (add mode) or the details the host supplies. Edit, Save and Cancel switch between the two
 * panels, and Save writes through the host and keeps the stored record. Close hides the view and
 * hands the object to the host to release; the destructor closes any view still held.
 */
#include "app/contact_info.h"

#include "app/ui_shell.h"

namespace tvk {

CContactInfo::CContactInfo(ContactWindowHost& book, UiShell& shell, CTvkDataContact contact, Mode mode)
    : book_(book), contact_(std::move(contact)), mode_(mode) {
    // The view must exist before anything below draws on it; the title depends on mode_, which the
    // initialiser list has already set.
    view_ = shell.CreateContactWindow(*this);
    view_->SetTitle(Title());
    if (mode_ == Mode::kAdd) {
        editing_ = true;
        view_->ShowEditor(
            ContactFields{contact_.name, contact_.phone, contact_.email, contact_.company, contact_.home});
    } else {
        ShowDetails();
    }
    view_->Show();
}

CContactInfo::~CContactInfo() {
    if (view_)
        view_->Close();
}

std::u16string CContactInfo::Title() const {
    return mode_ == Mode::kAdd ? u"添加联系人" : u"联系人详情";
}

void CContactInfo::ShowDetails() {
    editing_ = false;
    view_->ShowDetails(book_.Details(contact_));
}

void CContactInfo::Edit() {
    editing_ = true;
    view_->ShowEditor(
        ContactFields{contact_.name, contact_.phone, contact_.email, contact_.company, contact_.home});
}

bool CContactInfo::Save(const ContactFields& fields) {
    // The record keeps what the fields do not show (its id, picture, cloud id).
    CTvkDataContact record = contact_;
    record.name = fields.name;
    record.phone = fields.phone;
    record.email = fields.email;
    record.company = fields.company;
    record.home = fields.home;
    // When the host refuses, contact_ and the edit panel stay as they were and the caller gets
    // false.
    const std::optional<CTvkDataContact> stored = book_.SaveContact(std::move(record));
    if (!stored)
        return false;
    // contact_ takes the book's copy, so the details and any later save start from what the book
    // holds.
    contact_ = *stored;
    // A saved contact is a contact of the book now: the window is its details window.
    if (mode_ == Mode::kAdd) {
        mode_ = Mode::kView;
        view_->SetTitle(Title());
    }
    ShowDetails();
    return true;
}

void CContactInfo::Cancel() {
    ShowDetails();
}

void CContactInfo::Close() {
    if (view_)
        view_->Close();
    // ReleaseWindow comes last because the host frees this object on a later turn.
    book_.ReleaseWindow(this);
}

}  // namespace tvk

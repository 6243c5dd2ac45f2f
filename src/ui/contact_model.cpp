/*
 * Serves the contacts list from a sorted book and the elements made from it (letter headers and
 * contact rows), showing only the first shown_ elements as rows. BeginLoad empties the list and
 * starts a new generation, ShowMore appends batches of that generation, and CompleteLoad swaps in
 * the whole book when it begins with the partial one. Ticks live in checked_, one per contact of
 * book_, and ToggleChecked keeps checkedCount_ in step with them.
 */
#include "ui/contact_model.h"

#include <algorithm>

#include "ui/qt_text.h"

namespace tvk {

int ContactListModel::rowCount(const QModelIndex& parent) const {
    // Elements not yet handed over by ShowMore stay out of the row count. The list is flat, so a
    // valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ContactListElement& e = Element(index.row());
    if (role == kHeaderRole)
        return e.IsHeader();
    // A header answers only for its label, made from its letter.
    if (e.IsHeader()) {
        if (role == kLabelRole || role == Qt::DisplayRole)
            return ToQ(HeaderLabel(e.letter));
        return {};
    }
    // For a contact row, e.contact is the contact's index in book_, not the row number.
    const CTvkDataContact& c = book_[static_cast<size_t>(e.contact)];
    switch (role) {
        case Qt::DisplayRole:
        case kNameRole:
            return ToQ(OneLine(c.name));
        case kPhoneRole:
            // Number and location are each flattened to one line and joined by one blank.
            return ToQ(OneLine(c.phone)) + QStringLiteral(" ") + ToQ(OneLine(c.guisudi));
        case kHeadRole:
            return ToQ(c.head);
        case kContactIdRole:
            return c.id;
        case kCheckedRole:
            // Ticks are kept per contact, so they follow the contact and not its row.
            return checked_[static_cast<size_t>(e.contact)] != 0;
        default:
            return {};
    }
}

int ContactListModel::BeginLoad(std::vector<CTvkDataContact> sorted, std::vector<CTvkDataContact>* replaced) {
    // The book is swapped inside the reset. Setting shown_ to zero leaves the list empty until
    // ShowMore, and the new generation makes batches of the earlier load fail.
    beginResetModel();
    if (replaced)
        *replaced = std::move(book_);
    book_ = std::move(sorted);
    elements_ = ContactListElements(book_);
    checked_.assign(book_.size(), 0);
    checkedCount_ = 0;
    shown_ = 0;
    ++generation_;
    endResetModel();
    return generation_;
}

bool ContactListModel::CompleteLoad(int generation, std::vector<CTvkDataContact>& whole,
                                    std::vector<CTvkDataContact>* replaced) {
    // A whole book shorter than the partial one cannot extend it. On any false return `whole` is
    // left untouched.
    if (generation != generation_ || whole.size() < book_.size())
        return false;
    for (size_t i = 0; i < book_.size(); ++i) {
        // Same id and same index: the same row under the same header (the read is one snapshot).
        if (whole[i].id != book_[i].id || whole[i].nameindex != book_[i].nameindex)
            return false;
    }
    // The elements made from the first contacts are the beginning of the whole list's, so the
    // rows shown keep their place; only rows still to come change.
    if (replaced)
        *replaced = std::move(book_);
    // No reset or insert is signalled here. Rows already shown keep their place, and the rest
    // arrive through ShowMore under the same generation.
    book_ = std::move(whole);
    elements_ = ContactListElements(book_);
    // Resizing keeps the ticks of the contacts already present and adds unticked ones.
    checked_.resize(book_.size(), 0);  // ticks of the rows shown stay
    return true;
}

bool ContactListModel::ShowMore(int generation, size_t count) {
    // Complete() also keeps an empty insert out: when every element is shown, `to` would equal
    // shown_.
    if (generation != generation_ || Complete() || count == 0)
        return false;
    // With 250 elements, 200 shown and count 100, `to` is 250, so rows 200 to 249 are inserted.
    const size_t to = std::min(elements_.size(), shown_ + count);
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(to) - 1);
    shown_ = to;
    endInsertRows();
    return true;
}

void ContactListModel::ToggleChecked(int row) {
    if (row < 0 || row >= rowCount() || IsHeader(row))
        return;
    // The tick flips between 0 and 1, and the count goes up or down with it.
    char& tick = checked_[static_cast<size_t>(Element(row).contact)];
    tick = tick ? 0 : 1;
    checkedCount_ = tick ? checkedCount_ + 1 : checkedCount_ - 1;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {kCheckedRole});
}

std::vector<CTvkDataContact> ContactListModel::CheckedContacts() const {
    std::vector<CTvkDataContact> out;
    out.reserve(checkedCount_);
    for (size_t i = 0; i < book_.size(); ++i)
        if (checked_[i])
            out.push_back(book_[i]);
    return out;
}

const CTvkDataContact& ContactListModel::ContactAt(int row) const {
    return book_[static_cast<size_t>(Element(row).contact)];
}

}  // namespace tvk

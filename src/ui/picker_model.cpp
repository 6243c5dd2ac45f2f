/*
 * Keeps every contact handed to SetContacts in contacts_, one tick per contact in checked_, and
 * the visible rows in shown_, which maps each list row to an index in contacts_. Filter rebuilds
 * only shown_, so ticks survive searches. Every row-based call (data, Toggle, ContactAt,
 * IsChecked) goes through shown_ first.
 */
#include "ui/picker_model.h"

#include <algorithm>
#include <numeric>

#include "app/contact_book.h"
#include "name_index/name_index.h"
#include "ui/qt_text.h"

namespace tvk {

int PickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    // Rows past the shown list return an empty value instead of reading outside shown_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CTvkDataContact& c = ContactAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return ToQ(OneLine(c.name)) + QStringLiteral("    ") + ToQ(OneLine(c.phone));
        case Qt::CheckStateRole:
            return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            return PlainToolTip(ToQ(c.name) + QStringLiteral("\n") + ToQ(c.phone));
        default:
            return {};
    }
}

Qt::ItemFlags PickerModel::flags(const QModelIndex& index) const {
    // A click anywhere on the row ticks it (the picker handles it), so the view never edits; the
    // highlighted row is selected.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PickerModel::SetContacts(std::vector<CTvkDataContact> contacts) {
    beginResetModel();
    contacts_ = std::move(contacts);
    // A caller's own list (the recent correspondents) has names but no initials yet.
    for (CTvkDataContact& c : contacts_) {
        if (c.nameindex.empty())
            c.nameindex = NameIndex(c.name);
    }
    SortContactBook(contacts_);
    // All ticks are cleared and every contact is shown in sorted order; checked_ and contacts_
    // stay the same length.
    checked_.assign(contacts_.size(), 0);
    shown_.resize(contacts_.size());
    std::iota(shown_.begin(), shown_.end(), 0);
    endResetModel();
}

void PickerModel::Filter(const std::u16string& key) {
    beginResetModel();
    shown_.clear();
    for (size_t i = 0; i < contacts_.size(); ++i) {
        if (ContactMatches(contacts_[i], key))
            shown_.push_back(static_cast<int>(i));
    }
    endResetModel();
}

void PickerModel::Toggle(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // The tick belongs to the contact at shown_[row], not to the row, so it stays after a later
    // Filter.
    char& tick = checked_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
    tick = !tick;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void PickerModel::SetShownChecked(bool checked) {
    if (shown_.empty())
        return;
    // Hidden contacts keep their ticks. The dataChanged signal covers row 0 through the last shown
    // row.
    for (int i : shown_)
        checked_[static_cast<size_t>(i)] = checked;
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
}

const CTvkDataContact& PickerModel::ContactAt(int row) const {
    return contacts_[static_cast<size_t>(shown_[static_cast<size_t>(row)])];
}

bool PickerModel::IsChecked(int row) const {
    return checked_[static_cast<size_t>(shown_[static_cast<size_t>(row)])] != 0;
}

std::vector<CTvkDataContact> PickerModel::Checked() const {
    std::vector<CTvkDataContact> out;
    // Returns the ticked contacts in sorted order, including those the current search hides.
    for (size_t i = 0; i < contacts_.size(); ++i) {
        if (checked_[i])
            out.push_back(contacts_[i]);
    }
    return out;
}

int PickerModel::CheckedCount() const {
    // Counts entries equal to 1, the value that Toggle and SetShownChecked(true) store.
    return static_cast<int>(std::count(checked_.begin(), checked_.end(), 1));
}

}  // namespace tvk

/*
 * Serves the host list's entries to a view, but only the first shown_ of them. BeginLoad empties
 * the view and starts a new generation, and each ShowMore of that generation appends one batch of
 * rows until the list's size is reached. data reads the entry from the host list at each call, one
 * field or shown form per role.
 */
#include "ui/temp_contact_model.h"

#include <QColor>

#include "app/call_list_host.h"
#include "ui/qt_text.h"

namespace tvk {

TempContactModel::TempContactModel(const CallListHost& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {}

int TempContactModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QVariant TempContactModel::data(const QModelIndex& index, int role) const {
    // Checked against the host list as well as shown_, so a row the view asks for beyond the list
    // gives an empty value.
    if (!index.isValid() || index.row() >= shown_ ||
        static_cast<size_t>(index.row()) >= list_.Entries().size())
        return {};
    const TempContact& e = list_.Entries()[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case kNameRole:
            return ToQ(ShortName(e.name));
        case kWholeNameRole:
            return ToQ(e.name);
        case kRowRole:
            return e.row + 1;
        case kNumberRole:
            return ToQ(e.number);
        case kRemarkRole:
            return ToQ(e.remark);
        case kStatusRole:
            return e.status;
        case kLabelRole:
            return ToQ(ShownLabel(e));
        case kColourRole:
            return QColor::fromRgb(e.look.colour);
        case kIconRole:
            return e.look.icon ? QStringLiteral("call_type_mobile_out.png") : QString();
        case kTickedRole:
            return e.ticked;
        default:
            return {};
    }
}

int TempContactModel::BeginLoad() {
    beginResetModel();
    shown_ = 0;
    ++generation_;
    endResetModel();
    return generation_;
}

bool TempContactModel::ShowMore(int generation, int count) {
    const int total = static_cast<int>(list_.Entries().size());
    if (generation != generation_ || shown_ >= total)
        return false;
    // Example: 450 entries in batches of 200 insert rows 0–199, then 200–399 (true each time),
    // then 400–449 (false).
    const int to = std::min(total, shown_ + count);
    beginInsertRows(QModelIndex(), shown_, to - 1);
    shown_ = to;
    endInsertRows();
    return shown_ < total;
}

bool TempContactModel::Complete() const {
    return shown_ >= static_cast<int>(list_.Entries().size());
}

void TempContactModel::EntryChanged(int index) {
    // Rows not yet shown are not in the view, so nothing is signalled for them.
    if (index < 0 || index >= shown_)
        return;
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at);
}

void TempContactModel::AllChanged() {
    if (shown_ > 0)
        emit dataChanged(index(0), index(shown_ - 1), {kTickedRole});
}

}  // namespace tvk

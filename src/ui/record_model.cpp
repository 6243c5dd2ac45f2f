#include "ui/record_model.h"

#include "ui/qt_text.h"

namespace tvk {

int RecordListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return empty_ ? 1 : static_cast<int>(entries_.size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (empty_) {
        if (role == kEmptyRole)
            return true;
        if (role == Qt::DisplayRole)
            return QStringLiteral("您还没有任何通话记录哦");
        if (role == kRecordIdRole)
            return kEmptyTag;
        return {};
    }
    const Entry& e = entries_[static_cast<size_t>(index.row())];
    const CTvkDataCallLog& r = e.record;
    switch (role) {
        case Qt::DisplayRole:
        case kNameRole:
            return ToQ(r.name);
        case kRecordIdRole:
            return r.id;
        case kPhoneRole:
            return ToQ(r.phone);
        case kTimeRole:
            return ToQ(r.logtime);
        case kLocationRole:
            return ToQ(r.guisudi);
        case kHeadRole:
            return ToQ(r.head);
        case kTypeIconRole:
            return QString::fromLatin1(CallTypeIcon(r.type));
        case kNoteImageRole:
            return r.hasNote ? QStringLiteral("button_notepad.png") : QStringLiteral("button_pen.png");
        case kPlayImageRole:
            return ShowsStop(r.id) ? QStringLiteral("button_rec_stop.png")
                                   : QStringLiteral("button_rec_start.png");
        case kCheckedRole:
            return e.checked;
        case kEmptyRole:
            return false;
        case kHasRecordingRole:
            return !r.recordid.empty();
        default:
            return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    return {{kRecordIdRole, "id"},       {kNameRole, "name"},           {kPhoneRole, "phone"},
            {kTimeRole, "time"},         {kLocationRole, "location"},   {kHeadRole, "head"},
            {kTypeIconRole, "typeIcon"}, {kNoteImageRole, "noteImage"}, {kPlayImageRole, "playImage"},
            {kCheckedRole, "checked"},   {kEmptyRole, "empty"},         {kHasRecordingRole, "hasRecording"}};
}

int RecordListModel::BeginLoad() {
    beginResetModel();
    entries_.clear();
    empty_ = false;
    ++generation_;
    endResetModel();
    return generation_;
}

bool RecordListModel::Append(int generation, std::vector<CTvkDataCallLog>::const_iterator first,
                             std::vector<CTvkDataCallLog>::const_iterator last) {
    if (generation != generation_ || empty_ || first == last)
        return false;
    const int begin = static_cast<int>(entries_.size());
    beginInsertRows(QModelIndex(), begin, begin + static_cast<int>(last - first) - 1);
    for (auto it = first; it != last; ++it)
        entries_.push_back(Entry{*it, false});
    endInsertRows();
    return true;
}

void RecordListModel::ShowEmpty(int generation) {
    if (generation != generation_ || empty_)
        return;
    beginResetModel();
    entries_.clear();
    empty_ = true;
    endResetModel();
}

bool RecordListModel::IsEmptyEntry(int row) const {
    return empty_ && row == 0;
}

void RecordListModel::SetChecked(int row, bool checked) {
    if (empty_ || row < 0 || row >= rowCount())
        return;
    entries_[static_cast<size_t>(row)].checked = checked;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {kCheckedRole});
}

void RecordListModel::SetAllChecked(bool checked) {
    if (empty_ || entries_.empty())
        return;
    for (Entry& e : entries_)
        e.checked = checked;
    emit dataChanged(index(0), index(rowCount() - 1), {kCheckedRole});
}

std::vector<int> RecordListModel::CheckedIds() const {
    std::vector<int> ids;
    if (empty_)
        return ids;
    for (const Entry& e : entries_) {
        if (e.checked)
            ids.push_back(e.record.id);
    }
    return ids;
}

void RecordListModel::RowsChanged(int logId) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].record.id == logId) {
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {kPlayImageRole});
        }
    }
}

void RecordListModel::SetStopShown(int logId, bool stop) {
    const bool changed = stop ? stopShown_.insert(logId).second : stopShown_.erase(logId) != 0;
    if (changed)
        RowsChanged(logId);
}

void RecordListModel::ShowOnlyStop(int logId) {
    const std::set<int> before = std::exchange(stopShown_, {logId});
    for (int id : before) {
        if (id != logId)
            RowsChanged(id);
    }
    RowsChanged(logId);
}

}  // namespace tvk

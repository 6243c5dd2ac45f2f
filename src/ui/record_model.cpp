/*
 * Serves the call-log list's entries to views through roles, from a vector of records that is
 * loaded at once and revealed from the front in batches. BeginLoad resets the model and installs
 * new rows under a fresh generation. ShowMore then inserts further rows of that vector into the
 * visible range. CompleteLoad may swap in a longer vector that begins with the same ids, leaving
 * the visible range untouched. Ticks live in a char vector parallel to rows_, and the play-button
 * state lives in a set of log ids, so it applies to every row with that id. When a load has no
 * rows, a single synthetic entry stands in.
 */
#include "ui/record_model.h"

#include <algorithm>

#include "ui/qt_text.h"

namespace tvk {

// A list model has no children, so any valid parent gives zero rows. The empty entry counts as one
// row; otherwise only the first shown_ rows of rows_ are visible, and rows loaded but not yet
// revealed get no index.
int RecordListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return empty_ ? 1 : static_cast<int>(shown_);
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // rowCount() with no parent gives the visible count, so a row past the revealed ones returns
    // an invalid QVariant rather than reading rows_.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The empty entry answers only three roles; its id is kEmptyTag so code reading ids can tell
    // it from a record.
    if (empty_) {
        if (role == kEmptyRole)
            return true;
        if (role == Qt::DisplayRole)
            return QStringLiteral("您还没有任何通话记录哦");
        if (role == kRecordIdRole)
            return kEmptyTag;
        return {};
    }
    const CTvkDataCallLog& r = rows_[static_cast<size_t>(index.row())];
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
            // The play image is looked up in stopShown_ by log id, not read from the record, so it
            // can change without reloading any rows.
            return ShowsStop(r.id) ? QStringLiteral("button_rec_stop.png")
                                   : QStringLiteral("button_rec_start.png");
        case kCheckedRole:
            return checked_[static_cast<size_t>(index.row())] != 0;
        case kEmptyRole:
            return false;
        case kHasRecordingRole:
            return !r.recordid.empty();
        case kBlockedRole:
            // Any blocked value other than kNotBlocked gives the mark; otherwise the text is
            // empty.
            return r.blocked != kNotBlocked ? QString::fromUtf16(kBlockedMark) : QString();
        default:
            return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    return {{kRecordIdRole, "id"},       {kNameRole, "name"},           {kPhoneRole, "phone"},
            {kTimeRole, "time"},         {kLocationRole, "location"},   {kHeadRole, "head"},
            {kTypeIconRole, "typeIcon"}, {kNoteImageRole, "noteImage"}, {kPlayImageRole, "playImage"},
            {kCheckedRole, "checked"},   {kEmptyRole, "empty"},         {kHasRecordingRole, "hasRecording"},
            {kBlockedRole, "blocked"}};
}

int RecordListModel::BeginLoad(std::vector<CTvkDataCallLog> rows, std::vector<CTvkDataCallLog>* replaced) {
    // The reset makes views drop every index before rows_ changes. Afterwards rowCount is 0 for a
    // non-empty load (shown_ is 0) or 1 for an empty one.
    beginResetModel();
    // The old vector is moved out before rows_ is overwritten, so with `replaced` given its
    // records reach the caller instead of being destroyed here.
    if (replaced)
        *replaced = std::move(rows_);
    rows_ = std::move(rows);
    // Ticks start cleared, one per row, including rows not yet shown.
    checked_.assign(rows_.size(), 0);
    shown_ = 0;
    empty_ = rows_.empty();
    // After the bump, every ShowMore or CompleteLoad that carries an older number returns false.
    ++generation_;
    endResetModel();
    return generation_;
}

bool RecordListModel::CompleteLoad(int generation, std::vector<CTvkDataCallLog>& whole,
                                   std::vector<CTvkDataCallLog>* replaced) {
    // Rejects a stale generation, an empty load and a `whole` shorter than what is held. On any
    // rejection `whole` is left as it was, because the move only happens below.
    if (generation != generation_ || empty_ || whole.size() < rows_.size())
        return false;
    // Each held row must match `whole` by id at the same position. For example, held ids 9,8,7
    // pass against 9,8,7,6,5, but 9,7 fails at index 1.
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (whole[i].id != rows_[i].id)
            return false;
    }
    // The entries shown are the whole log's first ones: they keep their place and their ticks.
    if (replaced)
        *replaced = std::move(rows_);
    rows_ = std::move(whole);
    // resize keeps the existing ticks and adds cleared ones for the new tail. shown_ is unchanged,
    // so no row enters the list here and no signal is sent.
    checked_.resize(rows_.size(), 0);
    return true;
}

bool RecordListModel::ShowMore(int generation, size_t count) {
    // Complete() is also true for an empty load (size 0, shown_ 0), so rows are never inserted
    // behind the empty entry.
    if (generation != generation_ || Complete() || count == 0)
        return false;
    // The end is clamped to rows_: with 250 rows, 200 shown and count 100, `to` is 250 and rows
    // 200..249 are inserted.
    const size_t to = std::min(rows_.size(), shown_ + count);
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(to) - 1);
    shown_ = to;
    endInsertRows();
    return true;
}

bool RecordListModel::IsEmptyEntry(int row) const {
    return empty_ && row == 0;
}

void RecordListModel::SetChecked(int row, bool checked) {
    // Ignored for the empty entry and for rows outside the visible range.
    if (empty_ || row < 0 || row >= rowCount())
        return;
    checked_[static_cast<size_t>(row)] = checked;
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {kCheckedRole});
}

void RecordListModel::SetAllChecked(bool checked) {
    if (empty_ || shown_ == 0)
        return;
    // Only visible rows are ticked; rows not yet shown keep cleared ticks, and CheckedIds also
    // reads only visible rows.
    std::fill(checked_.begin(), checked_.begin() + static_cast<std::ptrdiff_t>(shown_), checked);
    emit dataChanged(index(0), index(rowCount() - 1), {kCheckedRole});
}

std::vector<int> RecordListModel::CheckedIds() const {
    std::vector<int> ids;
    if (empty_)
        return ids;
    for (size_t i = 0; i < shown_; ++i) {
        if (checked_[i])
            ids.push_back(rows_[i].id);
    }
    return ids;
}

void RecordListModel::RowsChanged(int logId) {
    // Every visible row with this id is refreshed. Rows not yet shown pick up the image when
    // revealed, because data() reads stopShown_.
    for (size_t i = 0; i < shown_; ++i) {
        if (rows_[i].id == logId) {
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {kPlayImageRole});
        }
    }
}

void RecordListModel::SetStopShown(int logId, bool stop) {
    // insert().second and a non-zero erase count are true only when the set really changed, so
    // repeating the same call emits nothing.
    const bool changed = stop ? stopShown_.insert(logId).second : stopShown_.erase(logId) != 0;
    if (changed)
        RowsChanged(logId);
}

void RecordListModel::ShowOnlyStop(int logId) {
    // exchange installs {logId} and returns the old set. Each id that lost its stop image is
    // refreshed, and logId is refreshed once at the end whether or not it was already in the set.
    const std::set<int> before = std::exchange(stopShown_, {logId});
    for (int id : before) {
        if (id != logId)
            RowsChanged(id);
    }
    RowsChanged(logId);
}

}  // namespace tvk

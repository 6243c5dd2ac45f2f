#pragma once
// The entries of the call-log list (CItemRecordUI of the skins, drawn by RecordDelegate): one
// per call-log row, newest first, each keeping a copy of its record, its tick and the image of
// its play button; or, when the log is empty, the one empty entry (CItemEmpty, tag 9999) that
// ticking and deleting skip.
//
// A load hands its rows over in batches from the event loop, so a large log never holds the
// window still. Every load has a generation number; a batch of an earlier generation is
// dropped, so entries of an earlier load never reach the list after a newer load began.
#include <QAbstractListModel>
#include <set>
#include <vector>

#include "data/records.h"

namespace tvk {

class RecordListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        kRecordIdRole = Qt::UserRole + 1,
        kNameRole,
        kPhoneRole,
        kTimeRole,
        kLocationRole,
        kHeadRole,
        kTypeIconRole,   // "call_type_phone_in.png", ...
        kNoteImageRole,  // "button_pen.png" or "button_notepad.png"
        kPlayImageRole,  // "button_rec_start.png" or "button_rec_stop.png"
        kCheckedRole,
        kEmptyRole,         // true for the empty entry
        kHasRecordingRole,  // false for a call without a recording: its play button is inactive
    };
    static constexpr int kEmptyTag = 9999;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Empties the list and starts a new generation; returns it.
    int BeginLoad();
    int Generation() const { return generation_; }
    // Appends a batch of the load `generation`; false (nothing added) for an earlier load.
    bool Append(int generation, std::vector<CTvkDataCallLog>::const_iterator first,
                std::vector<CTvkDataCallLog>::const_iterator last);
    // The load found no rows: the empty entry alone.
    void ShowEmpty(int generation);

    bool IsEmptyEntry(int row) const;
    const CTvkDataCallLog& Record(int row) const { return entries_[static_cast<size_t>(row)].record; }
    bool Checked(int row) const { return entries_[static_cast<size_t>(row)].checked; }
    void SetChecked(int row, bool checked);
    // Every entry but the empty one.
    void SetAllChecked(bool checked);
    std::vector<int> CheckedIds() const;

    // The play buttons: which entries show "button_rec_stop.png".
    bool ShowsStop(int logId) const { return stopShown_.count(logId) != 0; }
    void SetStopShown(int logId, bool stop);
    // Only this entry shows "stop" (a recording started playing).
    void ShowOnlyStop(int logId);

  private:
    struct Entry {
        CTvkDataCallLog record;
        bool checked = false;
    };
    void RowsChanged(int logId);

    std::vector<Entry> entries_;
    bool empty_ = false;
    int generation_ = 0;
    std::set<int> stopShown_;
};

}  // namespace tvk

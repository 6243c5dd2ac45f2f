#pragma once
// The entries of the call-log list (CItemRecordUI of the skins, drawn by RecordDelegate): one
// per call-log row, newest first, each keeping a copy of its record, its tick and the image of
// its play button; or, when the log is empty, the one empty entry (CItemEmpty, tag 9999) that
// ticking and deleting skip.
//
// A load takes its rows at once (moved in, never copied) and shows them in batches from the event
// loop, so a large log never holds the window still. Every load has a generation number; a batch
// of an earlier generation is dropped, so entries of an earlier load never reach the list after a
// newer load began.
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
        kBlockedRole,       // "已拦截" for a call from a blocked number, else empty
    };
    static constexpr int kEmptyTag = 9999;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Starts a new generation with `rows` (newest first) and returns it. The list is empty until
    // ShowMore; no rows at all show the empty entry alone. The rows of the previous load go to
    // `replaced` when given (freeing a long log is slow: the caller frees them elsewhere).
    int BeginLoad(std::vector<CTvkDataCallLog> rows, std::vector<CTvkDataCallLog>* replaced = nullptr);
    // The load `generation` began with the newest calls only: `whole` (the whole log read in the
    // same snapshot) takes their place when it begins with them, and the entries shown, with
    // their ticks, stay. False (nothing changed, `whole` untouched) for an earlier load or a
    // `whole` that does not begin with the rows loaded.
    bool CompleteLoad(int generation, std::vector<CTvkDataCallLog>& whole,
                      std::vector<CTvkDataCallLog>* replaced = nullptr);
    int Generation() const { return generation_; }
    // Shows up to `count` more rows of the load `generation`; false (nothing added) for an earlier
    // load or when every row is shown.
    bool ShowMore(int generation, size_t count);
    // Every row of the current load is shown.
    bool Complete() const { return shown_ == rows_.size(); }

    bool IsEmptyEntry(int row) const;
    const CTvkDataCallLog& Record(int row) const { return rows_[static_cast<size_t>(row)]; }
    bool Checked(int row) const { return checked_[static_cast<size_t>(row)] != 0; }
    void SetChecked(int row, bool checked);
    // Every entry shown but the empty one.
    void SetAllChecked(bool checked);
    std::vector<int> CheckedIds() const;

    // The play buttons: which entries show "button_rec_stop.png".
    bool ShowsStop(int logId) const { return stopShown_.count(logId) != 0; }
    void SetStopShown(int logId, bool stop);
    // Only this entry shows "stop" (a recording started playing).
    void ShowOnlyStop(int logId);

  private:
    void RowsChanged(int logId);

    std::vector<CTvkDataCallLog> rows_;  // the whole load; the first shown_ are in the list
    std::vector<char> checked_;          // one tick per row of rows_
    size_t shown_ = 0;
    bool empty_ = false;
    int generation_ = 0;
    std::set<int> stopShown_;
};

}  // namespace tvk

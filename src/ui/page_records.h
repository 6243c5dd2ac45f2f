#pragma once
// CPageRecords: the call-log page (skin main_area0.ui) — the number field with its dial pad and
// two dial buttons, the day filter, and the list of the current account's calls, newest first,
// with the tick-all box and the delete button. The list takes the room when the window grows.
//
// The hub reads the list off the UI thread (CallLogHost::ListCallLog): a long log comes first as
// its newest calls, which show at once, then whole; the rest of its entries show in batches from
// the event loop. A reload supersedes the read of an earlier one.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop_rules.h"
#include "data/records.h"
#include "ui/record_delegate.h"

class QCheckBox;
class QMenu;
class QListView;
class QPushButton;

namespace Ui {
class PageRecordsSkin;
}

namespace tvk {

class BlocklistHost;
class CallLogHost;
class CSoftKeyboard;
class RecordListModel;

class CPageRecords : public QWidget {
    Q_OBJECT
  public:
    // Rows shown at once when a load begins (a screenful and more), then per later turn of the
    // event loop: the rows are in memory already, and a turn costs the list a layout, so later
    // turns take many.
    static constexpr size_t kBatch = 500;
    static constexpr size_t kLaterBatch = 10000;

    CPageRecords(CallLogHost& log, BlocklistHost& blocklist, QWidget* mainWindow, QWidget* parent);
    ~CPageRecords() override;

    // The call log of the current account again: the whole log, or the day of the day filter
    // while one is in force. The list changes when the hub has read it.
    void Reload();
    // "全部": ends the day filter and shows the whole log.
    void ShowAll();
    bool Filtered() const { return dayFilter_.has_value(); }
    // Rebuilds the list from these rows; a read still out is not wanted any more.
    void Fill(std::vector<CTvkDataCallLog> rows);
    // A recording reached its end: its entry shows "play" again.
    void OnPlaybackFinished(int logId);

    // A row's menu (right click): block or unblock its number. Null for the empty entry.
    QMenu* RowMenu(int row);

    RecordListModel* Model() const { return model_; }
    QListView* List() const { return list_; }
    CSoftKeyboard* Keyboard() const { return keyboard_; }
    // A read is out or entries are still to show.
    bool Loading() const { return reading_ || filling_; }
    // "导出": the calls the filter shows now (a day, or the whole log) to `path`, .xlsx or .csv.
    void ExportTo(const QString& path);

  signals:
    // Every row of load `generation` is in the list.
    void loaded(int generation);
    // An export asked by ExportTo ended: the error text, empty when written.
    void exported(const QString& error);

  private:
    void BuildList();
    void AnchorSkin();
    void ConnectControls();
    void ShowToday();
    void OnRead(std::vector<CTvkDataCallLog> rows, bool complete);
    void Show(std::vector<CTvkDataCallLog> rows);
    void StartFilling(int generation);
    void NextBatch(int generation);
    void FilterByDay();
    void DeleteTicked();
    void ChooseExport();
    void OnKey(const QString& value);
    void OnEntryButton(int row, RecordDelegate::Button button);
    void TogglePlay(const CTvkDataCallLog& row);

    CallLogHost& log_;
    BlocklistHost& blocklist_;
    std::unique_ptr<Ui::PageRecordsSkin> ui_;
    RecordListModel* model_;
    QListView* list_;
    QPushButton* delete_;
    QPushButton* export_;
    QCheckBox* checkAll_;
    CSoftKeyboard* keyboard_;
    bool reading_ = false;    // a read asked of the hub has not come whole yet
    bool filling_ = false;    // entries of the current load are still to show
    int headGeneration_ = 0;  // the load showing the newest calls of a read, while its rest is read
    std::optional<DayRange> dayFilter_;
};

}  // namespace tvk

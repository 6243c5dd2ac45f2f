#pragma once
// CPageRecords: the call-log page (skin main_area0.ui) — the number field with its dial pad and
// two dial buttons, the day filter, and the list of the current account's calls, newest first,
// with the tick-all box and the delete button. The list takes the room when the window grows.
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/desktop_rules.h"
#include "data/records.h"
#include "ui/record_delegate.h"

class QCheckBox;
class QListView;
class QPushButton;

namespace Ui {
class PageRecordsSkin;
}

namespace tvk {

class CallLogHost;
class CSoftKeyboard;
class RecordListModel;

class CPageRecords : public QWidget {
    Q_OBJECT
  public:
    // Rows handed to the list per turn of the event loop.
    static constexpr size_t kBatch = 500;

    CPageRecords(CallLogHost& log, QWidget* mainWindow, QWidget* parent);
    ~CPageRecords() override;

    // The call log of the current account again: the whole log, or the day of the day filter
    // while one is in force.
    void Reload();
    // "全部": ends the day filter and shows the whole log.
    void ShowAll();
    bool Filtered() const { return dayFilter_.has_value(); }
    // Rebuilds the list from these rows (a reload or the day filter).
    void Fill(std::vector<CTvkDataCallLog> rows);
    // A recording reached its end: its entry shows "play" again.
    void OnPlaybackFinished(int logId);

    RecordListModel* Model() const { return model_; }
    QListView* List() const { return list_; }
    CSoftKeyboard* Keyboard() const { return keyboard_; }
    bool Loading() const { return loading_; }

  signals:
    // Every row of load `generation` is in the list.
    void loaded(int generation);

  private:
    void BuildList();
    void AnchorSkin();
    void ConnectControls();
    void ShowToday();
    void NextBatch(int generation, std::shared_ptr<const std::vector<CTvkDataCallLog>> rows, size_t from);
    void FilterByDay();
    void DeleteTicked();
    void OnKey(const QString& value);
    void OnEntryButton(int row, RecordDelegate::Button button);
    void TogglePlay(const CTvkDataCallLog& row);

    CallLogHost& log_;
    std::unique_ptr<Ui::PageRecordsSkin> ui_;
    RecordListModel* model_;
    QListView* list_;
    QPushButton* delete_;
    QCheckBox* checkAll_;
    CSoftKeyboard* keyboard_;
    bool loading_ = false;
    std::optional<DayRange> dayFilter_;
};

}  // namespace tvk

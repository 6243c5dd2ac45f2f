#pragma once
// CCPageContactsTemporary: the temporary contacts page (skin main_area3.ui): "ButtonInport"
// with its import dialog and file chooser, "ButtonSend", "ButtonAdd", the tick-all box and the
// list of the call list's entries. The rules live on the hub's side of CallListHost; the page
// draws the entries, fills the list in batches and forwards clicks. Working the list adds
// "拨打下一个" (Ctrl+D), the progress line, the outcome panel after a call from the list (keys 1 to
// 8 choose) and the countdown to the next entry, which the user can stop.
#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <ctime>
#include <memory>

#include "app/call_list_host.h"
#include "ui/temp_contact_delegate.h"

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace Ui {
class PageContactsTempSkin;
}

namespace tvk {

class CImportExcel;
class CTempMenu;
class TempContactModel;

class CCPageContactsTemporary : public QWidget, private CallListHost::View {
    Q_OBJECT
  public:
    // Entries handed to the list per turn of the event loop.
    static constexpr int kBatch = 500;
    // The page shows `list` from now on, and asks it for the list the last run showed.
    CCPageContactsTemporary(CallListHost& list, QWidget* mainWindow, QWidget* parent);
    ~CCPageContactsTemporary() override;

    CallListHost& Logic() { return logic_; }
    TempContactModel* Model() const { return model_; }
    QListView* List() const { return list_; }
    TempContactDelegate* Delegate() const { return delegate_; }
    // The import dialog when it is open.
    CImportExcel* ImportDialog() const;
    // The status menu of an entry, opened at `globalPos`.
    CTempMenu* OpenStatusMenu(int index, const QPoint& globalPos);
    // A new list is still being handed to the view.
    bool Filling() const { return filling_; }
    // The dial-next shortcut.
    static QKeySequence DialNextKey();
    // The outcome panel, shown while a call from the list awaits its outcome.
    QFrame* OutcomePanel() const { return outcome_; }
    // The "call back at…" time dialog while it is open.
    QDialog* CallbackDialog() const;
    // Seconds left before the next entry is dialled by itself; 0 when no countdown runs.
    int CountdownLeft() const { return countdownLeft_; }

  signals:
    // Every entry of load `generation` is in the list.
    void loaded(int generation);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The countdown to the next entry stops when the user turns to another page: nothing is
    // dialled while the list is out of sight.
    void hideEvent(QHideEvent* event) override;

  private:
    void OnListLoaded() override;
    void OnEntryChanged(size_t index) override;
    void OnTicksChanged() override;
    void OnOutcomeAwaited() override;

    void BuildList();
    void AnchorSkin();
    // The column headings stand over the columns of the entries.
    void PlaceHeadings();
    // What the headings need of their columns (a column is never narrower than its heading).
    TempTextNeeds HeadingNeeds() const;
    // The columns take the texts of entries `first` to `last` (new or changed) into account.
    void MeasureEntries(int first, int last);
    void OpenImport();
    void Import(const QString& name, const QString& number, const QString& remark);
    void NextBatch(int generation);
    void OnPart(int row, TempContactDelegate::Part part, const QPoint& globalPos);
    void SendToTicked();
    // ---- working the list ----
    void BuildWorkBar();
    void BuildOutcomePanel();
    void DialNext();
    void ChooseOutcome(int code);
    void AskCallbackTime();
    void Record(int code, std::time_t callbackAt);
    void StartCountdown();
    void StopCountdown();
    void CountdownTick();
    // The progress line follows the list once per turn of the event loop, however many entries
    // changed in it.
    void RefreshProgress();

    CallListHost& logic_;
    QWidget* mainWindow_;
    std::unique_ptr<Ui::PageContactsTempSkin> ui_;
    TempContactModel* model_ = nullptr;
    QListView* list_ = nullptr;
    TempContactDelegate* delegate_ = nullptr;
    QPointer<CImportExcel> import_;
    bool filling_ = false;

    QPushButton* dialNext_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* reason_ = nullptr;  // why "拨打下一个" did not dial
    QFrame* outcome_ = nullptr;
    QLabel* outcomeFor_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QPointer<QDialog> callback_;
    QWidget* countdownBar_ = nullptr;
    QLabel* countdownText_ = nullptr;
    QTimer* countdown_ = nullptr;  // runs only while counting down
    int countdownLeft_ = 0;
    bool progressQueued_ = false;
};

}  // namespace tvk

#pragma once
// CSmsContacts: the contact picker "选择联系人" (skin dlg_contacts.ui, window class CContactsDlg)
// that the SMS dialogs and the note editor use to choose recipients. It lists the contacts it is
// given with check boxes ("containerParent"), sorted by name index; "EditSearch" with
// "ButtonSearch" (or Return) narrows the list to the contacts whose name, number or initials
// contain the key as the user types, keeps the ticks of those hidden and highlights the first
// match (Up and Down move the highlight); "btnCheckAll" ticks or unticks every contact shown.
// "btnOk" (and Enter) hands back the ticked contacts, in list order, or the highlighted one when
// nobody is ticked; with neither it stays open and says so. "btnCancel", "btnClosed" and Esc
// close it handing back nothing.
//
// Use:
//   // every contact of the book ...
//   CSmsContacts::Open(this, hub.Messages().AllContacts(), [this](std::vector<CTvkDataContact> chosen) {
//       for (const auto& c : chosen) AddRecipient(c.name, c.phone);
//   });
//   // ... or a list of your own (the recent correspondents: name and phone are enough)
//   CSmsContacts::Open(this, recent, onPicked);
//
// Open shows the picker modal to `parent`'s window and deletes it when it closes. A caller that
// wants to wait can also make one itself, Fill it and exec() it, then read Checked().
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "data/records.h"

class QListView;

namespace Ui {
class SmsContactsSkin;
}

namespace tvk {

class PickerModel;

class CSmsContacts : public QDialog {
    Q_OBJECT
  public:
    using Picked = std::function<void(std::vector<CTvkDataContact>)>;

    // The picker, shown; `onPicked` runs on "btnOk" with the picked contacts (never none).
    static CSmsContacts* Open(QWidget* parent, std::vector<CTvkDataContact> contacts, Picked onPicked);

    explicit CSmsContacts(QWidget* parent);
    ~CSmsContacts() override;

    // The contacts to choose from (replaces the list; nothing ticked; the search box empties).
    void Fill(std::vector<CTvkDataContact> contacts);
    // The ticked contacts, shown or not, in list order.
    std::vector<CTvkDataContact> Checked() const;
    // Narrows the list to the contacts matching the text of "EditSearch" (empty: all).
    void Search();

    QListView* List() const;
    PickerModel* Model() const { return model_; }

  signals:
    // "btnOk" was pressed: the ticked contacts.
    void picked(const std::vector<CTvkDataContact>& contacts);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // "btnOk" and Enter: the ticked contacts, else the highlighted one; with neither it stays open
    // and says why.
    void Pick();
    void HighlightRow(int row);
    void CheckAll(bool checked);
    void ShowCount();

    std::unique_ptr<Ui::SmsContactsSkin> ui_;
    PickerModel* model_;
};

}  // namespace tvk

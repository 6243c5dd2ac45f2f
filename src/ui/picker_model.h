#pragma once
// The list of the contact picker: every contact it was given, which of them are ticked, and which
// of them the search shows. Ticks belong to the contact, so a search that hides a ticked contact
// does not untick it.
#include <QAbstractListModel>
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

class PickerModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the name (on one line) and the number; CheckStateRole: the tick.
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Sorted by name index; nothing ticked; all shown.
    void SetContacts(std::vector<CTvkDataContact> contacts);
    // Shows the contacts whose name, number or initials contain `key` (empty: all).
    void Filter(const std::u16string& key);
    void Toggle(int row);
    // Every contact shown takes `checked`.
    void SetShownChecked(bool checked);

    const CTvkDataContact& ContactAt(int row) const;
    bool IsChecked(int row) const;
    std::vector<CTvkDataContact> Checked() const;
    int CheckedCount() const;

  private:
    std::vector<CTvkDataContact> contacts_;
    std::vector<char> checked_;  // per contact
    std::vector<int> shown_;     // contact indexes, in list order
};

}  // namespace tvk

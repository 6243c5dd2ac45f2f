#pragma once
// The entries of the temporary contacts list (CItemContactTemp), as the hub's call list
// (CallListHost) keeps them. A new list is handed to the view in batches from the event loop, so a hundred
// thousand entries never hold the window still; each load has a generation, and a batch of an
// earlier one is dropped.
#include <QAbstractListModel>

namespace tvk {

class CallListHost;

class TempContactModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        kRowRole = Qt::UserRole + 1,  // the row number as shown (sheet row + 1)
        kNameRole,                    // the name as shown (cut at seven characters)
        kNumberRole,
        kRemarkRole,
        kStatusRole,
        kLabelRole,
        kColourRole,  // QColor of the label
        kIconRole,    // "call_type_mobile_out.png" or ""
        kTickedRole,
        kWholeNameRole,  // the name as the list holds it
    };

    explicit TempContactModel(const CallListHost& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the view for a new list; returns the generation of the load.
    int BeginLoad();
    int Generation() const { return generation_; }
    // Shows up to `count` more entries of load `generation`; false when that load is over (or
    // was replaced by a newer one).
    bool ShowMore(int generation, int count);
    bool Complete() const;
    // An entry changed; the ticks of every shown entry changed (AllChanged).
    void EntryChanged(int index);
    void AllChanged();

  private:
    const CallListHost& list_;
    int shown_ = 0;
    int generation_ = 0;
};

}  // namespace tvk

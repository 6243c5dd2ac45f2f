#pragma once
// The elements of the contacts list: letter headers (CIndexElementItem of the skins) and contact
// rows (CItemContact), in the order of the sorted book (app/contact_book.h).
//
// A load keeps its sorted book and the elements made from it, and hands them to the list in
// batches from the event loop, so a large book never holds the window still. Every load has a
// generation number; a batch of an earlier generation is dropped, so elements of an earlier load
// never reach the list after a newer load began, and nothing reads a book a newer load replaced.
#include <QAbstractListModel>
#include <vector>

#include "app/contact_book.h"
#include "data/records.h"

namespace tvk {

class ContactListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        kHeaderRole = Qt::UserRole + 1,  // true for a letter header
        kLabelRole,                      // a header's text ("" for the nameless group)
        kNameRole,                       // a row's name, on one line
        kPhoneRole,                      // a row's number, a blank and the location text
        kHeadRole,                       // a row's picture file ("" for the default head)
        kContactIdRole,
        kCheckedRole,  // the row is ticked (for an export of the ticked contacts)
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Empties the list and starts a new generation with this (sorted) book; returns it. The book
    // shown until now goes to `replaced` when given: freeing 100,000 contacts takes tens of ms,
    // which the caller may spend on another thread.
    int BeginLoad(std::vector<CTvkDataContact> sorted, std::vector<CTvkDataContact>* replaced = nullptr);
    int Generation() const { return generation_; }
    // Load `generation` was begun with the first contacts of a book; `whole` is the whole book.
    // When it begins with the same contacts in the same order, the load goes on with it and the
    // elements shown stay as they are; else nothing changes and false is returned (`whole` kept).
    bool CompleteLoad(int generation, std::vector<CTvkDataContact>& whole,
                      std::vector<CTvkDataContact>* replaced = nullptr);
    // Appends the next `count` elements of load `generation`; false (nothing added) for an
    // earlier load.
    bool ShowMore(int generation, size_t count);
    // Every element of the current load is in the list.
    bool Complete() const { return shown_ == elements_.size(); }

    bool IsHeader(int row) const { return Element(row).IsHeader(); }
    // The contact of a row (not a header).
    const CTvkDataContact& ContactAt(int row) const;
    size_t ContactCount() const { return book_.size(); }

    // Ticks: a contact row's tick flips; the ticked contacts in list order. A new load clears them.
    void ToggleChecked(int row);
    std::vector<CTvkDataContact> CheckedContacts() const;
    size_t CheckedCount() const { return checkedCount_; }

  private:
    const ContactListElement& Element(int row) const { return elements_[static_cast<size_t>(row)]; }

    std::vector<CTvkDataContact> book_;
    std::vector<ContactListElement> elements_;
    std::vector<char> checked_;  // per contact of book_
    size_t checkedCount_ = 0;
    size_t shown_ = 0;
    int generation_ = 0;
};

}  // namespace tvk

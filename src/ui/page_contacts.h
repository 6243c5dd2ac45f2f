#pragma once
// CPageContacts: the contacts page (custom control "ContactList", skin main_area2.ui) — the
// contact book of the current account under letter headers, "ButtonAdd" (a new contact),
// "ButtonDelete" (clear the book, after asking), and per row: dial on the fixed line, dial
// through the phone, SMS, delete (after asking); a click on a row opens the contact.
//
// The list shows the whole book, or the result of the right panel's search. The hub reads and
// sorts it off the UI thread; the list then fills in batches from the event loop. A reload asked
// for while the page is hidden waits until it is shown, so a large book costs nothing until the
// user looks at it. A newer reload or search drops what an older one has not shown yet.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "data/records.h"
#include "ui/contact_delegate.h"

class QLabel;
class QListView;
class QMenu;

namespace Ui {
class PageContactsSkin;
}

namespace tvk {

class ContactListModel;
class BlocklistHost;
class CImportContacts;
class ContactImportHost;
class ContactsHost;

// What the contacts page is given beside the book: the blocklist for a row's menu, and contacts
// in and out of files ("导入", "导出"), whose chooser starts in `documents`.
struct ContactsPageHosts {
    ContactsHost& book;
    BlocklistHost& blocklist;
    ContactImportHost& exchange;
    QString documents;
};

class CPageContacts : public QWidget {
    Q_OBJECT
  public:
    // Elements handed to the list per turn of the event loop: a screenful and more at once, then
    // larger batches (each batch costs the list a layout pass over all its rows, whatever its size).
    static constexpr size_t kFirstBatch = 500;
    static constexpr size_t kBatch = 10000;

    CPageContacts(const ContactsPageHosts& hosts, QWidget* parent);
    // A contact's menu (right click): block or unblock its number. Null for a letter header.
    QMenu* RowMenu(int row);
    ~CPageContacts() override;

    // "导入": the import window (one at a time; the open one is brought forward).
    CImportContacts* OpenImport();
    // "导出" and its file chooser: the whole book, or only the ticked contacts, to `path` (.vcf,
    // .csv or .xlsx); what came of it is told in a notice.
    void ExportTo(const QString& path, bool tickedOnly);

    // The book changed: the list reloads now when shown, else when it is next shown. A search
    // in force stays in force.
    void Reload();
    // The search box of the right panel: the contacts matching `key`, or the whole book when it
    // is empty.
    void Search(const QString& key);
    // Shows these contacts (sorted by name index), replacing what the list had; a list still
    // being read for an earlier reload is dropped.
    void Fill(std::vector<CTvkDataContact> sorted);

    ContactListModel* Model() const { return model_; }
    QListView* List() const { return list_; }
    const QString& Key() const { return key_; }
    // The list is being read or filled.
    bool Loading() const { return reading_ || filling_; }

  signals:
    // Every element of load `generation` is in the list.
    void loaded(int generation);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void StartAtTopForNewKey();
    void AnchorSkin();
    void Load();
    // A list the hub read for the latest Load: its first contacts, or all of it (`complete`).
    void OnRead(std::vector<CTvkDataContact> sorted, bool complete);
    void Show(std::vector<CTvkDataContact> sorted);
    // Labels for the load's whole list, then its batches.
    void StartFilling(int generation);
    void NextBatch(int generation);
    void Finish(int generation);
    void OnButton(int row, ContactDelegate::Button button);

    void ChooseExport(bool tickedOnly);

    ContactsHost& host_;
    BlocklistHost& blocklist_;
    ContactImportHost& exchange_;
    QString documents_;
    QPointer<CImportContacts> import_;
    std::unique_ptr<Ui::PageContactsSkin> ui_;
    ContactListModel* model_;
    QListView* list_;
    std::optional<QString> shownKey_;  // the search whose results the list shows
    QString key_;
    bool stale_ = true;       // the list does not show the book as it is
    bool reading_ = false;    // the hub reads the list asked for last
    bool filling_ = false;    // batches of the current load are still to come
    int headGeneration_ = 0;  // the load showing the first contacts of the list being read
};

}  // namespace tvk

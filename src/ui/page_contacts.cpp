/*
 * Shows the contact book as a QListView over a ContactListModel, drawn by a ContactDelegate whose
 * row buttons come back through OnButton, and adds import and export buttons to the skin's
 * toolbar. Loading runs in stages. Reload or Search mark the list stale and call Load when the
 * page is visible, Load asks the contacts host for the book filtered by key_, and OnRead may get a
 * first part before the whole list. Rows then enter the model in batches queued on the event loop,
 * each tied to a model generation so that a newer load stops an older one. Contacts the model
 * replaces go back to the host through ReleaseContactBook.
 */
#include "ui/page_contacts.h"

#include <QFileDialog>
#include <QFrame>
#include <QListView>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "app/contact_import_host.h"
#include "app/contacts_host.h"
#include "common/text.h"
#include "ui/block_menu.h"
#include "ui/contact_model.h"
#include "ui/import_contacts.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui/skin_anchors.h"
#include "ui_main_area2.h"

namespace tvk {

CPageContacts::CPageContacts(const ContactsPageHosts& hosts, QWidget* parent)
    : QWidget(parent),
      host_(hosts.book),
      blocklist_(hosts.blocklist),
      exchange_(hosts.exchange),
      documents_(hosts.documents),
      ui_(std::make_unique<Ui::PageContactsSkin>()),
      model_(new ContactListModel(this)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ContactList"));

    list_ = new QListView(ui_->contactsContainer);
    list_->setObjectName(QStringLiteral("ContactListView"));
    // The fixed geometry is only a start; AnchorSkin stretches the list with its container.
    list_->setGeometry(0, 0, 656, 502);
    list_->setModel(model_);
    auto* delegate = new ContactDelegate(list_);
    list_->setItemDelegate(delegate);
    // Headers and rows share one height, so a book of any size is laid out at once.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A wheel or arrow step moves half a row rather than a whole one.
    list_->verticalScrollBar()->setSingleStep(ContactDelegate::kRowHeight / 2);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is created after the skin, so it would stack above labelEmpty; raising the label
    // keeps the empty-list text visible over it.
    ui_->labelEmpty->raise();
    ui_->labelEmpty->hide();
    AnchorSkin();
    connect(delegate, &ContactDelegate::buttonClicked, this, &CPageContacts::OnButton);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        // Clicks outside any row, and header rows for which RowMenu returns null, open no menu.
        if (QMenu* menu = index.isValid() ? RowMenu(index.row()) : nullptr)
            menu->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(ui_->ButtonAdd, &QPushButton::clicked, this, [this] { host_.OpenNewContact(u""); });
    connect(ui_->ButtonDelete, &QPushButton::clicked, this, [this] { host_.AskClearContacts(); });

    // Contacts in and out of files, left of the skin's buttons (the count's label makes room).
    ui_->labelCount->resize(150, ui_->labelCount->height());
    auto* importButton = new QPushButton(QStringLiteral("导入"), ui_->contactsTools);
    importButton->setObjectName(QStringLiteral("ButtonImportContacts"));
    importButton->setGeometry(272, 14, 72, 32);
    auto* exportButton = new QPushButton(QStringLiteral("导出"), ui_->contactsTools);
    exportButton->setObjectName(QStringLiteral("ButtonExportContacts"));
    exportButton->setGeometry(350, 14, 72, 32);
    auto* tools = new SkinAnchors(ui_->contactsTools);
    for (QWidget* button : {static_cast<QWidget*>(importButton), static_cast<QWidget*>(exportButton)})
        tools->Anchor(button, Qt::TopEdge | Qt::RightEdge);
    connect(importButton, &QPushButton::clicked, this, [this] { OpenImport(); });
    // The menu is built at each click, so the ticked entry shows the current checked count and is
    // disabled at zero; WA_DeleteOnClose frees the menu once it closes.
    connect(exportButton, &QPushButton::clicked, this, [this, exportButton] {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("menuExport"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* all = menu->addAction(QStringLiteral("导出全部联系人…"));
        all->setObjectName(QStringLiteral("menuExportAll"));
        QAction* ticked =
            menu->addAction(QStringLiteral("导出勾选的联系人（%1）…").arg(model_->CheckedCount()));
        ticked->setObjectName(QStringLiteral("menuExportTicked"));
        ticked->setEnabled(model_->CheckedCount() > 0);
        connect(all, &QAction::triggered, this, [this] { ChooseExport(false); });
        connect(ticked, &QAction::triggered, this, [this] { ChooseExport(true); });
        menu->popup(exportButton->mapToGlobal(QPoint(0, exportButton->height())));
    });
}

CImportContacts* CPageContacts::OpenImport() {
    // An open import window is raised instead of making a second one; a new one takes this page's
    // top-level window as parent.
    if (import_) {
        import_->raise();
        import_->activateWindow();
        return import_;
    }
    import_ = new CImportContacts(exchange_, documents_, window());
    import_->show();
    return import_;
}

void CPageContacts::ChooseExport(bool tickedOnly) {
    QString filter;
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出联系人"), documents_ + QStringLiteral("/联系人.vcf"),
        QStringLiteral("vCard (*.vcf);;CSV (*.csv);;Excel (*.xlsx)"), &filter);
    if (path.isEmpty())
        return;
    // A name typed without its extension takes the one of the format chosen.
    if (!FormatOfPath(path.toStdString())) {
        // With the vCard filter chosen, open is 7 in "vCard (*.vcf)" and the closing parenthesis
        // is at 12, so mid(8, 4) appends ".vcf".
        const int open = filter.indexOf(QStringLiteral("*."));
        path += filter.mid(open + 1, filter.indexOf(QLatin1Char(')'), open) - open - 1);
    }
    ExportTo(path, tickedOnly);
}

void CPageContacts::ExportTo(const QString& path, bool tickedOnly) {
    std::vector<CTvkDataContact> contacts;
    // For a whole-book export the vector is handed over empty; a ticked-only export with nothing
    // ticked stops with a notice.
    if (tickedOnly) {
        contacts = model_->CheckedContacts();
        if (contacts.empty()) {
            host_.Notice(u"请先勾选要导出的联系人");
            return;
        }
    }
    exchange_.Export(path.toStdString(), std::move(contacts),
                     [self = QPointer<CPageContacts>(this), path](Result<size_t> written) {
                         if (!self)
                             return;
                         self->host_.Notice(written ? u"已导出 " + ToU16(static_cast<int64_t>(*written)) +
                                                          u" 个联系人到 " + FromQ(path)
                                                    : u"导出失败：" + U16(written.error()));
                     });
}

CPageContacts::~CPageContacts() = default;

QMenu* CPageContacts::RowMenu(int row) {
    // Rows out of range and group headers get no menu; the block menu is built for the contact's
    // phone.
    if (row < 0 || row >= model_->rowCount() || model_->IsHeader(row))
        return nullptr;
    return MakeBlockMenu(blocklist_, model_->ContactAt(row).phone, this);
}

void CPageContacts::AnchorSkin() {
    // The list takes the room when the window grows; the buttons stay at the top right.
    const Qt::Edges wide = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge;
    const Qt::Edges all = wide | Qt::BottomEdge;
    // Each SkinAnchors works within one parent: the page anchors the toolbar and the container,
    // the toolbar its buttons, and the container the list and the empty label.
    auto* page = new SkinAnchors(this);
    page->Anchor(ui_->contactsTools, wide);
    page->Anchor(ui_->contactsContainer, all);
    auto* tools = new SkinAnchors(ui_->contactsTools);
    for (QWidget* button : {ui_->ButtonAdd, ui_->ButtonDelete})
        tools->Anchor(button, Qt::TopEdge | Qt::RightEdge);
    auto* list = new SkinAnchors(ui_->contactsContainer);
    list->Anchor(list_, all);
    list->Anchor(ui_->labelEmpty, Qt::LeftEdge | Qt::RightEdge);
}

void CPageContacts::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made while the page was hidden is read only now, when it is shown.
    if (stale_)
        Load();
}

void CPageContacts::Reload() {
    stale_ = true;
    if (isVisible()) {
        Load();
    } else if (reading_) {
        // What is being read is older than this change: the next show reads again.
        reading_ = false;
        host_.CancelContactBook();
    }
}

void CPageContacts::Search(const QString& key) {
    key_ = key;
    Reload();
}

void CPageContacts::Load() {
    // reading_ stays true until OnRead gets the complete list or the read is cancelled.
    stale_ = false;
    reading_ = true;
    // The hub drops the result of an earlier request once this one is made, so only the list of
    // the latest reload or keystroke ever reaches the list.
    headGeneration_ = 0;
    // The page may be gone before the host answers, hence the QPointer guard.
    host_.ListContactBook(FromQ(key_), [page = QPointer<CPageContacts>(this)](
                                           std::vector<CTvkDataContact> sorted, bool complete) {
        if (page)
            page->OnRead(std::move(sorted), complete);
    });
}

void CPageContacts::OnRead(std::vector<CTvkDataContact> sorted, bool complete) {
    std::vector<CTvkDataContact> replaced;
    if (!complete) {
        // The first contacts of a large book: a screenful shows now, the rest once it is read.
        headGeneration_ = model_->BeginLoad(std::move(sorted), &replaced);
        host_.ReleaseContactBook(std::move(replaced));
        // Only kFirstBatch rows are shown now; the count label stays empty until the full list is
        // known.
        model_->ShowMore(headGeneration_, kFirstBatch);
        StartAtTopForNewKey();
        ui_->labelCount->clear();
        ui_->labelEmpty->hide();
        return;
    }
    reading_ = false;
    // The whole list goes on from the rows shown when it begins with them (it does, unless the
    // database handed equal name indexes in another order), else it replaces them.
    if (headGeneration_ != 0 && model_->CompleteLoad(headGeneration_, sorted, &replaced)) {
        host_.ReleaseContactBook(std::move(replaced));
        StartFilling(headGeneration_);
        headGeneration_ = 0;
        return;
    }
    // Without a shown first part, or when CompleteLoad refuses, the complete list replaces the
    // rows from the start.
    Show(std::move(sorted));
}

void CPageContacts::Fill(std::vector<CTvkDataContact> sorted) {
    // A list handed in directly supersedes any read in flight, which is cancelled first.
    if (reading_) {
        reading_ = false;
        host_.CancelContactBook();
    }
    Show(std::move(sorted));
}

void CPageContacts::Show(std::vector<CTvkDataContact> sorted) {
    stale_ = false;
    headGeneration_ = 0;
    std::vector<CTvkDataContact> replaced;
    // BeginLoad starts a new generation; the rows it replaces go back to the host.
    const int generation = model_->BeginLoad(std::move(sorted), &replaced);
    host_.ReleaseContactBook(std::move(replaced));
    StartFilling(generation);
}

void CPageContacts::StartFilling(int generation) {
    const size_t count = model_->ContactCount();
    // The count and the empty label describe the whole list while its rows are still arriving; the
    // empty text depends on whether a search key is set.
    ui_->labelCount->setText(count ? QStringLiteral("共 %1 位").arg(count) : QString());
    ui_->labelEmpty->setText(key_.isEmpty() ? QStringLiteral("还没有联系人，点击“添加联系人”新建")
                                            : QStringLiteral("没有找到联系人"));
    ui_->labelEmpty->setVisible(count == 0);
    filling_ = true;
    NextBatch(generation);
}

void CPageContacts::NextBatch(int generation) {
    // A newer load began meanwhile: the rest of this one never reaches the list.
    if (generation != model_->Generation())
        return;
    // The first batch of a load is kFirstBatch rows and scrolls a new search to the top; later
    // batches are kBatch rows.
    const bool first = model_->rowCount() == 0;
    model_->ShowMore(generation, first ? kFirstBatch : kBatch);
    if (first)
        StartAtTopForNewKey();
    if (model_->Complete()) {
        Finish(generation);
        return;
    }
    // Queuing the next batch returns to the event loop between batches, so the list can paint and
    // take input while a large book fills.
    QMetaObject::invokeMethod(
        this, [this, generation] { NextBatch(generation); }, Qt::QueuedConnection);
}

void CPageContacts::StartAtTopForNewKey() {
    // The results of another search start at their top; a reload of the same list keeps its place.
    if (shownKey_ && *shownKey_ == key_)
        return;
    shownKey_ = key_;
    list_->scrollToTop();
}

void CPageContacts::Finish(int generation) {
    filling_ = false;
    emit loaded(generation);
}

void CPageContacts::OnButton(int row, ContactDelegate::Button button) {
    // Button clicks on headers or on rows outside the model are ignored.
    if (row < 0 || row >= model_->rowCount() || model_->IsHeader(row))
        return;
    const CTvkDataContact contact = model_->ContactAt(row);
    switch (button) {
        case ContactDelegate::kCallTel:
            host_.DialContact(contact, false);
            break;
        case ContactDelegate::kCallMobile:
            host_.DialContact(contact, true);
            break;
        case ContactDelegate::kSms:
            // Without a MessageWindows instance, the SMS button does nothing.
            if (MessageWindows* windows = MessageWindows::Instance())
                windows->OpenConversation(ToQ(contact.name), ToQ(contact.phone));
            break;
        case ContactDelegate::kDelete:
            host_.AskDeleteContact(contact);
            break;
        case ContactDelegate::kCheck:
            // Ticking changes only the model's checked set, which the export menu counts.
            model_->ToggleChecked(row);
            break;
        case ContactDelegate::kOpen:
            host_.OpenContact(contact);
            break;
    }
}

}  // namespace tvk

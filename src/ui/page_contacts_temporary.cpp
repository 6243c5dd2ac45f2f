#include "ui/page_contacts_temporary.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/text.h"
#include "ui/file_chooser.h"
#include "ui/import_excel.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui/skin_anchors.h"
#include "ui/skin_images.h"
#include "ui/sms_new.h"
#include "ui/temp_contact_model.h"
#include "ui/temp_menu.h"
#include "ui/text_fit.h"
#include "ui_main_area3.h"

namespace tvk {
namespace {

// The program's file chooser with the filters all files, "Xls", "Xlsx" in that order (named in
// the program's language), the first chosen; only a file that exists can be chosen. "" when the user cancels.
QString ChooseWorkbook(QWidget* parent, const QString& folder) {
    QPointer<QFileDialog> chooser = MakeFileChooser(
        parent, folder, QStringLiteral("打开"), QStringLiteral("全部文件 (*.*);;Xls (*.xls);;Xlsx (*.xlsx)"));
    chooser->selectNameFilter(QStringLiteral("全部文件 (*.*)"));
    QString chosen;
    if (chooser->exec() == QDialog::Accepted && chooser && !chooser->selectedFiles().isEmpty())
        chosen = chooser->selectedFiles().first();
    delete chooser.data();
    return chosen;
}

}  // namespace

CCPageContactsTemporary::CCPageContactsTemporary(CallListHost& list, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent),
      logic_(list),
      mainWindow_(mainWindow),
      ui_(std::make_unique<Ui::PageContactsTempSkin>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CCPageContactsTemporary"));
    SetButtonImage(ui_->ButtonInport, QStringLiteral("button_excel.png"));
    SetButtonImage(ui_->ButtonSend, QStringLiteral("recordBtnSms.png"));
    SetButtonImage(ui_->ButtonAdd, QStringLiteral("recordBtnAdd.png"));
    // "导入Excel表格" with its picture needs more than the skin's width in some fonts.
    FitWidthToText(ui_->ButtonInport, Qt::RightEdge, ui_->ButtonSend);
    BuildList();
    AnchorSkin();
    connect(ui_->ButtonInport, &QPushButton::clicked, this, &CCPageContactsTemporary::OpenImport);
    connect(ui_->ButtonAdd, &QPushButton::clicked, this, [this] { logic_.AddTickedToContacts(); });
    connect(ui_->ButtonSend, &QPushButton::clicked, this, &CCPageContactsTemporary::SendToTicked);
    // The box turns over and every entry follows it (with no entries, only the box).
    connect(ui_->CheckBoxAll, &QCheckBox::clicked, this,
            [this] { ui_->CheckBoxAll->setChecked(logic_.TickAll()); });
    logic_.SetView(this);
    logic_.LoadSaved();
}

CCPageContactsTemporary::~CCPageContactsTemporary() {
    logic_.SetView(nullptr);
}

CImportExcel* CCPageContactsTemporary::ImportDialog() const {
    return import_;
}

void CCPageContactsTemporary::BuildList() {
    model_ = new TempContactModel(logic_, this);
    list_ = new QListView(ui_->tempListContainer);
    list_->setObjectName(QStringLiteral("TempContactList"));
    auto* layout = new QVBoxLayout(ui_->tempListContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    list_->setModel(model_);
    delegate_ = new TempContactDelegate(list_);
    list_->setItemDelegate(delegate_);
    list_->setUniformItemSizes(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalScrollBar()->setSingleStep(TempContactDelegate::kRowHeight / 2);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(delegate_, &TempContactDelegate::partClicked, this, &CCPageContactsTemporary::OnPart);
    list_->viewport()->installEventFilter(this);
    // The columns follow the texts the list shows: a new list starts from the headings, and the
    // entries are measured as they come in (a batch at a time) or change.
    delegate_->ResetNeeds(HeadingNeeds());
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        delegate_->ResetNeeds(HeadingNeeds());
        PlaceHeadings();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { MeasureEntries(first, last); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                if (roles != QList<int>{TempContactModel::kTickedRole})  // a tick changes no text
                    MeasureEntries(from.row(), to.row());
            });
}

TempTextNeeds CCPageContactsTemporary::HeadingNeeds() const {
    TempTextNeeds needs;
    // The row numbers reach at least to the end of the tick-all box above them, so the name's
    // heading stands clear of it.
    needs.row.Want(ui_->CheckBoxAll->geometry().right() + 1 - kEntryRowLeft, 0);
    const std::pair<ColumnNeed*, QLabel*> headings[] = {{&needs.name, ui_->labelHeadName},
                                                        {&needs.number, ui_->labelHeadNumber},
                                                        {&needs.remark, ui_->labelHeadRemark},
                                                        {&needs.status, ui_->labelHeadStatus}};
    // A call list is of phone numbers: its number column holds an eleven-digit mobile number
    // before any list comes, so the columns stay in place as a list loads.
    const int mobile =
        QFontMetrics(TempContactDelegate::EntryFont(list_)).horizontalAdvance(QStringLiteral("00000000000")) +
        1;
    needs.number.Want(mobile, mobile);
    for (const auto& [need, label] : headings) {
        label->ensurePolished();
        const int width = std::max(label->sizeHint().width(),
                                   QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2);
        need->Want(width, width);
    }
    return needs;
}

void CCPageContactsTemporary::MeasureEntries(int first, int last) {
    if (!delegate_->Measure(first, last))
        return;
    PlaceHeadings();
    list_->viewport()->update();
}

void CCPageContactsTemporary::AnchorSkin() {
    const Qt::Edges wide = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge;
    auto* page = new SkinAnchors(this);
    page->Anchor(ui_->tempToolbar, wide);
    page->Anchor(ui_->tempHeader, wide);
    page->Anchor(ui_->tempListContainer, wide | Qt::BottomEdge);
    auto* toolbar = new SkinAnchors(ui_->tempToolbar);
    for (QWidget* button : {ui_->ButtonSend, ui_->ButtonAdd})
        toolbar->Anchor(button, Qt::TopEdge | Qt::RightEdge);
}

bool CCPageContactsTemporary::eventFilter(QObject* watched, QEvent* event) {
    // The list's width (with or without its scroll bar) sets the columns of the entries.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        PlaceHeadings();
    return QWidget::eventFilter(watched, event);
}

void CCPageContactsTemporary::PlaceHeadings() {
    const QRect entry(0, 0, list_->viewport()->width(), ui_->tempHeader->height());
    const TempContactDelegate::Columns c = delegate_->ColumnsOf(entry);
    auto place = [](QWidget* label, const QRect& column) {
        label->setGeometry(column.left(), label->y(), column.width(), label->height());
    };
    place(ui_->labelHeadName, c.name);
    place(ui_->labelHeadNumber, c.number);
    place(ui_->labelHeadRemark, c.remark);
    place(ui_->labelHeadStatus, c.status);
}

void CCPageContactsTemporary::OpenImport() {
    if (import_)
        return;  // one at a time
    const CallListHost::Letters last = logic_.LastLetters();
    import_ = new CImportExcel(mainWindow_, ToQ(last.name), ToQ(last.number), ToQ(last.remark));
    connect(import_, &CImportExcel::accepted, this, &CCPageContactsTemporary::Import);
    import_->show();
}

void CCPageContactsTemporary::Import(const QString& name, const QString& number, const QString& remark) {
    if (!logic_.CheckImport(FromQ(name), FromQ(number), FromQ(remark)))
        return;
    const QString path = ChooseWorkbook(mainWindow_, QString::fromStdString(logic_.ImportFolder()));
    logic_.ImportChosen(U8(FromQ(path)), FromQ(name), FromQ(number), FromQ(remark));
}

void CCPageContactsTemporary::OnListLoaded() {
    const int generation = model_->BeginLoad();
    ui_->CheckBoxAll->setChecked(false);  // the new entries are all unticked
    filling_ = true;
    NextBatch(generation);
}

void CCPageContactsTemporary::NextBatch(int generation) {
    // A newer list began meanwhile: the rest of this one never reaches the view.
    if (generation != model_->Generation())
        return;
    if (model_->ShowMore(generation, kBatch)) {
        QMetaObject::invokeMethod(
            this, [this, generation] { NextBatch(generation); }, Qt::QueuedConnection);
        return;
    }
    filling_ = false;
    emit loaded(generation);
}

void CCPageContactsTemporary::OnEntryChanged(size_t index) {
    model_->EntryChanged(static_cast<int>(index));
}

void CCPageContactsTemporary::OnTicksChanged() {
    model_->AllChanged();
}

CTempMenu* CCPageContactsTemporary::OpenStatusMenu(int index, const QPoint& globalPos) {
    auto* menu = new CTempMenu(mainWindow_);
    connect(menu, &CTempMenu::chosen, this,
            [this, index](int item) { logic_.ChooseStatus(static_cast<size_t>(index), item); });
    menu->popup(globalPos);
    return menu;
}

void CCPageContactsTemporary::OnPart(int row, TempContactDelegate::Part part, const QPoint& globalPos) {
    if (row < 0 || static_cast<size_t>(row) >= logic_.Entries().size())
        return;
    const auto index = static_cast<size_t>(row);
    switch (part) {
        case TempContactDelegate::kCheck:
            logic_.SetTicked(index, !logic_.Entries()[index].ticked);
            break;
        case TempContactDelegate::kStatus:
            OpenStatusMenu(row, globalPos);
            break;
        case TempContactDelegate::kCallTel:
            logic_.Dial(index, false);
            break;
        case TempContactDelegate::kCallMobile:
            logic_.Dial(index, true);
            break;
        case TempContactDelegate::kSms:
            if (MessageWindows* windows = MessageWindows::Instance())
                windows->OpenConversation(ToQ(logic_.Entries()[index].name),
                                          ToQ(logic_.Entries()[index].number));
            break;
        case TempContactDelegate::kPartCount:
            break;
    }
}

void CCPageContactsTemporary::SendToTicked() {
    const auto recipients = logic_.TickedRecipients();
    if (!recipients)
        return;
    // An SMS window already open is raised and keeps its recipients.
    if (MessageWindows* windows = MessageWindows::Instance()) {
        if (CSmsNew* dialog = windows->OpenNewSms()) {
            for (size_t i = 0; i < recipients->numbers.size(); ++i)
                dialog->AddRecipient(ToQ(recipients->names[i]), ToQ(recipients->numbers[i]));
        }
    }
    ui_->CheckBoxAll->setChecked(logic_.TickAll());
}

}  // namespace tvk

/*
 * Builds the call-log page: a number field fed by the soft keyboard, a day filter, and a list of
 * calls backed by RecordListModel and drawn by RecordDelegate. Reload asks CallLogHost for the log
 * under the current day filter. The answer reaches OnRead, first perhaps as a partial head of the
 * newest calls and then as the complete read. Each load gets a generation from BeginLoad.
 * NextBatch shows rows in queued batches and stops as soon as the model's generation changes.
 * reading_ and filling_ track the read and the batching, and together they make up Loading().
 */
#include "ui/page_records.h"

#include <QCheckBox>
#include <QDate>
#include <QFileDialog>
#include <QFrame>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <utility>

#include "app/call_log_host.h"
#include "app/desktop_rules.h"
#include "ui/block_menu.h"
#include "ui/message_windows.h"
#include "ui/not_available.h"
#include "ui/qt_text.h"
#include "ui/record_model.h"
#include "ui/skin_anchors.h"
#include "ui/skin_images.h"
#include "ui/soft_keyboard.h"
#include "ui_main_area0.h"

namespace tvk {

CPageRecords::CPageRecords(CallLogHost& log, BlocklistHost& blocklist, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent),
      log_(log),
      blocklist_(blocklist),
      ui_(std::make_unique<Ui::PageRecordsSkin>()),
      model_(new RecordListModel(this)),
      keyboard_(new CSoftKeyboard(mainWindow)) {
    // setupUi must run first, because every following line, BuildList included, uses ui_ widgets.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("RecordList"));
    // One validator, parented to the page, serves all four fields; it accepts ASCII digits and the
    // empty text.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* edit : {ui_->EditPhoneNumber, ui_->EditYear, ui_->EditMonth, ui_->EditDay})
        edit->setValidator(digits);
    // OnKey checks this same cap before it appends a key.
    ui_->EditPhoneNumber->setMaxLength(20);
    SetButtonImage(ui_->btnKeyboard, QStringLiteral("btnKeyboard.png"));
    SetButtonImage(ui_->ButtonMainCallTel, QStringLiteral("ButtonCallTel.png"));
    SetButtonImage(ui_->ButtonMainCallMobile, QStringLiteral("ButtonCallMobile.png"));
    BuildList();
    AnchorSkin();
    ConnectControls();
    // ShowToday only fills the date fields; the first Reload still reads the whole log, because
    // dayFilter_ starts empty.
    ShowToday();
    Reload();
}

CPageRecords::~CPageRecords() = default;

void CPageRecords::BuildList() {
    QWidget* box = ui_->listContainer;
    // The delete button, tick-all box and export button are made in code at fixed positions in
    // listContainer, above the list, which starts at y 34.
    delete_ = new QPushButton(QStringLiteral("删除"), box);
    delete_->setObjectName(QStringLiteral("ButtonDelete"));
    delete_->setGeometry(15, 5, 67, 24);
    SetButtonImage(delete_, QStringLiteral("tabBtnDelete.png"));
    checkAll_ = new QCheckBox(QStringLiteral("全选"), box);
    checkAll_->setObjectName(QStringLiteral("CheckAll"));
    checkAll_->move(100, 7);
    // The calls the filter shows, to a workbook or a CSV file.
    export_ = new QPushButton(QStringLiteral("导出"), box);
    export_->setObjectName(QStringLiteral("ButtonExportCalls"));
    export_->setGeometry(170, 5, 67, 24);

    list_ = new QListView(box);
    list_->setObjectName(QStringLiteral("RecordListView"));
    // The list spans y 34 to 369, where the separator sits; AnchorSkin then makes both follow the
    // container's size.
    list_->setGeometry(0, 34, 656, 335);
    list_->setModel(model_);
    auto* delegate = new RecordDelegate(list_);
    list_->setItemDelegate(delegate);
    // Every entry has the same height (the empty entry is alone), which keeps a long list cheap.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling is per pixel, so one step moves half a row.
    list_->verticalScrollBar()->setSingleStep(RecordDelegate::kRowHeight / 2);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(delegate, &RecordDelegate::buttonClicked, this, &CPageRecords::OnEntryButton);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        // A right click outside any row, or on a row RowMenu refuses, shows no menu.
        if (QMenu* menu = index.isValid() ? RowMenu(index.row()) : nullptr)
            menu->popup(list_->viewport()->mapToGlobal(at));
    });

    auto* line = new QFrame(box);
    line->setObjectName(QStringLiteral("listSeparator"));
    line->setGeometry(0, 369, 656, 1);
    line->setStyleSheet(QStringLiteral("background: #E1E1E1;"));
}

QMenu* CPageRecords::RowMenu(int row) {
    // The empty entry, flagged by kEmptyRole, gets no menu, and neither does an out-of-range row.
    if (row < 0 || row >= model_->rowCount() ||
        model_->data(model_->index(row), RecordListModel::kEmptyRole).toBool())
        return nullptr;
    return MakeBlockMenu(blocklist_, model_->Record(row).phone, this);
}

void CPageRecords::AnchorSkin() {
    // wide makes a panel follow the page's width; all makes it follow the height as well.
    const Qt::Edges wide = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge;
    const Qt::Edges all = wide | Qt::BottomEdge;
    auto* page = new SkinAnchors(this);
    page->Anchor(ui_->dialPanel, wide);
    page->Anchor(ui_->datePanel, wide);
    page->Anchor(ui_->listContainer, all);
    auto* dial = new SkinAnchors(ui_->dialPanel);
    dial->Anchor(ui_->EditPhoneNumber, wide);
    for (QWidget* button : {ui_->btnKeyboard, ui_->ButtonMainCallTel, ui_->ButtonMainCallMobile})
        dial->Anchor(button, Qt::TopEdge | Qt::RightEdge);
    auto* list = new SkinAnchors(ui_->listContainer);
    list->Anchor(list_, all);
    // The separator is found by the object name BuildList gave it; its bottom anchor keeps it
    // under the list as the list grows.
    list->Anchor(ui_->listContainer->findChild<QWidget*>(QStringLiteral("listSeparator")),
                 Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
}

void CPageRecords::ConnectControls() {
    connect(ui_->ButtonMainCallTel, &QPushButton::clicked, this,
            [this] { log_.Dial(FromQ(ui_->EditPhoneNumber->text()), false); });
    connect(ui_->ButtonMainCallMobile, &QPushButton::clicked, this,
            [this] { log_.Dial(FromQ(ui_->EditPhoneNumber->text()), true); });
    // Enter in the number field clicks ButtonMainCallTel and dials as that button does.
    connect(ui_->EditPhoneNumber, &QLineEdit::returnPressed, ui_->ButtonMainCallTel, &QPushButton::click);
    connect(ui_->btnKeyboard, &QPushButton::clicked, this,
            [this](bool open) { keyboard_->setVisible(open); });
    connect(keyboard_, &CSoftKeyboard::hidden, this, [this] { ui_->btnKeyboard->setChecked(false); });
    connect(keyboard_, &CSoftKeyboard::keyPressed, this, &CPageRecords::OnKey);
    connect(ui_->BtnSerch, &QPushButton::clicked, this, &CPageRecords::FilterByDay);
    // Enter in a date field runs the search, as "查询" does.
    for (QLineEdit* edit : {ui_->EditYear, ui_->EditMonth, ui_->EditDay})
        connect(edit, &QLineEdit::returnPressed, this, &CPageRecords::FilterByDay);
    connect(ui_->BtnAll, &QPushButton::clicked, this, &CPageRecords::ShowAll);
    connect(delete_, &QPushButton::clicked, this, &CPageRecords::DeleteTicked);
    connect(export_, &QPushButton::clicked, this, &CPageRecords::ChooseExport);
    // Every entry takes the box's new state, the opposite of the one it had when clicked.
    connect(checkAll_, &QCheckBox::clicked, this, [this](bool checked) { model_->SetAllChecked(checked); });
}

void CPageRecords::ShowToday() {
    const QDate today = QDate::currentDate();
    ui_->EditYear->setText(QString::number(today.year()));
    ui_->EditMonth->setText(QString::number(today.month()));
    ui_->EditDay->setText(QString::number(today.day()));
}

void CPageRecords::Reload() {
    // A day filter stays in force across reloads (a new call, a filed recording, a deletion),
    // so the list keeps matching the day the date fields show; "全部" ends it. Entries show the
    // names of the contacts the book has for their numbers. The hub drops the result of an
    // earlier read once this one is asked, so only the latest reload reaches the list.
    reading_ = true;
    // headGeneration_ is cleared so that the complete read of this request is never matched
    // against the head of an earlier one.
    headGeneration_ = 0;
    log_.ListCallLog(dayFilter_,
                     [page = QPointer<CPageRecords>(this)](std::vector<CTvkDataCallLog> rows, bool complete) {
                         if (page)
                             page->OnRead(std::move(rows), complete);
                     });
}

void CPageRecords::ShowAll() {
    dayFilter_.reset();
    Reload();
}

void CPageRecords::OnRead(std::vector<CTvkDataCallLog> rows, bool complete) {
    if (!complete) {
        // The newest calls of a long log: they show now, the rest once it is read.
        std::vector<CTvkDataCallLog> replaced;
        // BeginLoad returns the new generation and hands back the rows it drops, which go back to
        // the host through ReleaseCallLog.
        headGeneration_ = model_->BeginLoad(std::move(rows), &replaced);
        log_.ReleaseCallLog(std::move(replaced));
        checkAll_->setChecked(false);  // the new entries are all unticked
        // Only the first kBatch rows of the head show; the rest waits for the complete read.
        model_->ShowMore(headGeneration_, kBatch);
        return;
    }
    reading_ = false;
    // The whole log goes on from the entries shown when it begins with them (it does: both come
    // from one snapshot), keeping their ticks.
    std::vector<CTvkDataCallLog> replaced;
    // When a head is shown and CompleteLoad accepts the full rows for it, the shown entries and
    // their ticks stay; otherwise Show replaces the list.
    if (headGeneration_ != 0 && model_->CompleteLoad(headGeneration_, rows, &replaced)) {
        log_.ReleaseCallLog(std::move(replaced));
        // The head's generation carries on filling, and headGeneration_ is cleared first.
        const int generation = std::exchange(headGeneration_, 0);
        StartFilling(generation);
        return;
    }
    Show(std::move(rows));
}

void CPageRecords::Fill(std::vector<CTvkDataCallLog> rows) {
    // reading_ is cleared and the host is told to cancel, so Loading() stops counting the read.
    if (reading_) {
        reading_ = false;
        log_.CancelCallLog();
    }
    Show(std::move(rows));
}

void CPageRecords::Show(std::vector<CTvkDataCallLog> rows) {
    // Clearing headGeneration_ keeps a later complete read from continuing these rows as if they
    // were its head.
    headGeneration_ = 0;
    std::vector<CTvkDataCallLog> replaced;
    const int generation = model_->BeginLoad(std::move(rows), &replaced);
    log_.ReleaseCallLog(std::move(replaced));
    checkAll_->setChecked(false);  // the new entries are all unticked
    StartFilling(generation);
}

void CPageRecords::StartFilling(int generation) {
    // filling_ stays set until NextBatch finds the model complete.
    filling_ = true;
    NextBatch(generation);
}

void CPageRecords::NextBatch(int generation) {
    // A newer load began meanwhile: the rest of this one never reaches the list.
    if (generation != model_->Generation())
        return;
    // An empty list takes kBatch first and every later turn takes kLaterBatch; 25,000 rows show as
    // 500, then 10,000, 10,000 and the last 4,500.
    model_->ShowMore(generation, model_->rowCount() == 0 ? kBatch : kLaterBatch);
    if (model_->Complete()) {
        filling_ = false;
        emit loaded(generation);
        return;
    }
    // The next batch is queued to the event loop, so painting and input run between batches.
    QMetaObject::invokeMethod(
        this, [this, generation] { NextBatch(generation); }, Qt::QueuedConnection);
}

void CPageRecords::FilterByDay() {
    // CheckDay turns the three field texts into a DayRange or nothing; an invalid date leaves the
    // filter and the list as they were.
    const auto range = log_.CheckDay(FromQ(ui_->EditYear->text()), FromQ(ui_->EditMonth->text()),
                                     FromQ(ui_->EditDay->text()));
    if (!range)
        return;
    dayFilter_ = *range;
    Reload();
}

void CPageRecords::DeleteTicked() {
    // The list reloads only when DeleteCalls reports true; the tick-all box is cleared either way.
    if (log_.DeleteCalls(model_->CheckedIds()))
        Reload();
    checkAll_->setChecked(false);
}

void CPageRecords::OnKey(const QString& value) {
    QString text = ui_->EditPhoneNumber->text();
    // An empty key value removes the last character, and chop on empty text does nothing; any
    // other value is appended unless the field already holds maxLength, so a 20-character number
    // ignores it.
    if (value.isEmpty()) {
        text.chop(1);
    } else if (text.size() < ui_->EditPhoneNumber->maxLength()) {
        text += value;
    }
    ui_->EditPhoneNumber->setText(text);
}

void CPageRecords::OnEntryButton(int row, RecordDelegate::Button button) {
    // The empty entry has no record, so none of its buttons act.
    if (model_->IsEmptyEntry(row))
        return;
    const CTvkDataCallLog record = model_->Record(row);
    switch (button) {
        case RecordDelegate::kCheck:
            model_->SetChecked(row, !model_->Checked(row));
            break;
        case RecordDelegate::kCallTel:
            log_.Dial(record.phone, false);
            break;
        case RecordDelegate::kCallMobile:
            log_.Dial(record.phone, true);
            break;
        case RecordDelegate::kPlay:
            TogglePlay(record);
            break;
        case RecordDelegate::kNote:
            // The call's note to edit, or a new one tied to the call.
            if (MessageWindows* windows = MessageWindows::Instance())
                windows->OpenNoteOfCall(record);
            break;
        case RecordDelegate::kSms:
            if (MessageWindows* windows = MessageWindows::Instance())
                windows->OpenConversation(ToQ(record.name), ToQ(record.phone));
            break;
        case RecordDelegate::kAddContact:
            log_.OpenContactOfNumber(record.phone);
            break;
        // kButtonCount is a count, not a button; it is listed so the switch names every
        // enumerator.
        case RecordDelegate::kButtonCount:
            break;
    }
}

void CPageRecords::TogglePlay(const CTvkDataCallLog& row) {
    // A row that shows stop is stopped and shows play again.
    if (model_->ShowsStop(row.id)) {
        log_.StopPlayback();
        model_->SetStopShown(row.id, false);
        return;
    }
    // A failed start (no recording, a file gone) says why and leaves the button on "play".
    if (log_.PlayRecording(row))
        model_->ShowOnlyStop(row.id);
}

void CPageRecords::OnPlaybackFinished(int logId) {
    model_->SetStopShown(logId, false);
}

void CPageRecords::ChooseExport() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出通话记录"), QStringLiteral("通话记录.xlsx"),
                                     QStringLiteral("Excel (*.xlsx);;CSV (*.csv)"), &filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The suffix follows the chosen filter and is added only when the path ends in neither .csv
    // nor .xlsx; a path that already has one keeps it, even when it differs from the filter.
    const QString suffix =
        filter.startsWith(QStringLiteral("CSV")) ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    const bool named = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ||
                       path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    ExportTo(named ? path : path + suffix);
}

void CPageRecords::ExportTo(const QString& path) {
    // The button stays disabled until the host's callback runs, so this page starts one export at
    // a time.
    export_->setEnabled(false);
    QPointer<CPageRecords> self(this);
    // The export uses dayFilter_ as it stands now, and the path is passed to the host as UTF-8.
    log_.ExportCalls(dayFilter_, path.toStdString(), [self](std::string error) {
        if (!self)
            return;
        self->export_->setEnabled(true);
        emit self->exported(QString::fromStdString(error));
    });
}

}  // namespace tvk

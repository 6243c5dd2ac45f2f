/*
 * Shows the call list held by CallListHost as a checkable list with column headings, and turns
 * clicks, keys and dialogs into calls on that host, which keeps the entries and decides what each
 * action does. As the host's View, the page hears of a new list, a changed entry, changed ticks
 * and a call awaiting its outcome, and updates the model, the columns and the progress line to
 * match. A new list reaches the view in queued batches tagged with a generation, so a newer list
 * cuts an older one short. Working the list is a cycle: dial the next entry, record the outcome in
 * the panel, then a countdown dials the next one unless it is stopped or the page is hidden.
 */
#include "ui/page_contacts_temporary.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/call_outcome.h"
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
    // The chooser runs its own event loop in exec(); the QPointer becomes null if the chooser is
    // destroyed during it (for instance along with its parent), so it is checked before its files
    // are read.
    QPointer<QFileDialog> chooser = MakeFileChooser(
        parent, folder, QStringLiteral("打开"), QStringLiteral("全部文件 (*.*);;Xls (*.xls);;Xlsx (*.xlsx)"));
    chooser->selectNameFilter(QStringLiteral("全部文件 (*.*)"));
    QString chosen;
    if (chooser->exec() == QDialog::Accepted && chooser && !chooser->selectedFiles().isEmpty())
        chosen = chooser->selectedFiles().first();
    // Deleting through data() is a no-op when the chooser is already gone.
    delete chooser.data();
    return chosen;
}

}  // namespace

CCPageContactsTemporary::CCPageContactsTemporary(CallListHost& list, QWidget* mainWindow, QWidget* parent)
    : QWidget(parent),
      logic_(list),
      mainWindow_(mainWindow),
      ui_(std::make_unique<Ui::PageContactsTempSkin>()) {
    // setupUi must come first: everything built below reaches into the skin's widgets.
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CCPageContactsTemporary"));
    SetButtonImage(ui_->ButtonInport, QStringLiteral("button_excel.png"));
    SetButtonImage(ui_->ButtonSend, QStringLiteral("recordBtnSms.png"));
    SetButtonImage(ui_->ButtonAdd, QStringLiteral("recordBtnAdd.png"));
    // "导入Excel表格" with its picture needs more than the skin's width in some fonts.
    FitWidthToText(ui_->ButtonInport, Qt::RightEdge, ui_->ButtonSend);
    // BuildList must run before BuildWorkBar and BuildOutcomePanel, because it gives
    // tempListContainer the vertical layout that both of them cast and append to.
    BuildList();
    BuildWorkBar();
    BuildOutcomePanel();
    AnchorSkin();
    connect(ui_->ButtonInport, &QPushButton::clicked, this, &CCPageContactsTemporary::OpenImport);
    connect(ui_->ButtonAdd, &QPushButton::clicked, this, [this] { logic_.AddTickedToContacts(); });
    connect(ui_->ButtonSend, &QPushButton::clicked, this, &CCPageContactsTemporary::SendToTicked);
    // The box turns over and every entry follows it (with no entries, only the box).
    connect(ui_->CheckBoxAll, &QCheckBox::clicked, this,
            [this] { ui_->CheckBoxAll->setChecked(logic_.TickAll()); });
    // The view is set before LoadSaved, so any call LoadSaved makes back into the view finds this
    // page ready.
    logic_.SetView(this);
    logic_.LoadSaved();
    // Fills the progress line even when no list was saved.
    RefreshProgress();
}

QKeySequence CCPageContactsTemporary::DialNextKey() {
    return QKeySequence(Qt::CTRL | Qt::Key_D);
}

QDialog* CCPageContactsTemporary::CallbackDialog() const {
    return callback_;
}

CCPageContactsTemporary::~CCPageContactsTemporary() {
    // The host outlives this call, so it is left holding no pointer to a page being destroyed.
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
    // The model reads its entries from logic_, so the list shows the host's entries and never a
    // copy held by the page.
    list_->setModel(model_);
    delegate_ = new TempContactDelegate(list_);
    list_->setItemDelegate(delegate_);
    // All rows have the same height, which spares the view measuring each row when a large list
    // comes in.
    list_->setUniformItemSizes(true);
    list_->setResizeMode(QListView::Adjust);
    // Ticks are drawn and toggled by the delegate's check part, not by the view's selection.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Without this the viewport only gets mouse moves while a button is held.
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Per-pixel scrolling with a step of half a row: two wheel steps or arrow clicks move by one
    // row.
    list_->verticalScrollBar()->setSingleStep(TempContactDelegate::kRowHeight / 2);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The status part opens its own menu through OnPart, so the view offers none.
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(delegate_, &TempContactDelegate::partClicked, this, &CCPageContactsTemporary::OnPart);
    // The filter watches the viewport's resizes; see eventFilter.
    list_->viewport()->installEventFilter(this);
    // The columns follow the texts the list shows: a new list starts from the headings, and the
    // entries are measured as they come in (a batch at a time) or change.
    delegate_->ResetNeeds(HeadingNeeds());
    // A reset throws away every width measured for the old entries, so the columns fall back to
    // what the headings alone need.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        delegate_->ResetNeeds(HeadingNeeds());
        PlaceHeadings();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { MeasureEntries(first, last); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // An empty role list means every role changed, so it is measured; only a change of
                // exactly the ticked role is skipped.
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
        // A styled label's size hint may differ from the bare width of its text, so the wider of
        // the two is taken, with two pixels spare; ensurePolished makes the style's font apply
        // before either is measured.
        const int width = std::max(label->sizeHint().width(),
                                   QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2);
        need->Want(width, width);
    }
    return needs;
}

void CCPageContactsTemporary::MeasureEntries(int first, int last) {
    // Measure reports whether the columns changed; when they did not, nothing needs placing or
    // repainting.
    if (!delegate_->Measure(first, last))
        return;
    PlaceHeadings();
    list_->viewport()->update();
}

// Under the list: "拨打下一个" with the progress line beside it, the reason the last dial-next did
// not dial and the countdown to the next entry. (The skin's toolbar has no room left for another
// button in the smallest window.)
void CCPageContactsTemporary::BuildWorkBar() {
    // The row sits inside tempListContainer below the list, since the skin's toolbar has no room
    // for it.
    auto* row = new QWidget(ui_->tempListContainer);
    row->setObjectName(QStringLiteral("WorkBar"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(4, 2, 4, 2);
    dialNext_ = new QPushButton(QStringLiteral("拨打下一个"), row);
    dialNext_->setObjectName(QStringLiteral("ButtonDialNext"));
    dialNext_->setToolTip(QStringLiteral("拨打下一个 (") + DialNextKey().toString(QKeySequence::NativeText) +
                          QStringLiteral(")"));
    connect(dialNext_, &QPushButton::clicked, this, &CCPageContactsTemporary::DialNext);
    // The page's own key: it works while the page shows, and leaves Ctrl+1…5 to the pages.
    auto* key = new QShortcut(DialNextKey(), this);
    // WindowShortcut: Ctrl+D fires anywhere in the page's window, but a shortcut only fires while
    // its parent widget is shown, so it works only while this page is the one on show.
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &CCPageContactsTemporary::DialNext);

    // This is the layout BuildList made, which is why BuildList has to run first.
    auto* layout = static_cast<QVBoxLayout*>(ui_->tempListContainer->layout());
    progress_ = new QLabel(row);
    progress_->setObjectName(QStringLiteral("labelProgress"));
    rowLayout->addWidget(dialNext_);
    rowLayout->addWidget(progress_, 1);
    // Shown only by DialNext, and only while the last dial-next did not dial and gave a reason.
    reason_ = new QLabel(ui_->tempListContainer);
    reason_->setObjectName(QStringLiteral("labelDialNextReason"));
    reason_->setStyleSheet(QStringLiteral("color: #FF6600;"));
    reason_->setWordWrap(true);
    reason_->hide();
    countdownBar_ = new QWidget(ui_->tempListContainer);
    countdownBar_->setObjectName(QStringLiteral("CountdownBar"));
    auto* bar = new QHBoxLayout(countdownBar_);
    bar->setContentsMargins(0, 0, 0, 0);
    countdownText_ = new QLabel(countdownBar_);
    countdownText_->setObjectName(QStringLiteral("labelCountdown"));
    auto* stop = new QPushButton(QStringLiteral("停止"), countdownBar_);
    stop->setObjectName(QStringLiteral("ButtonStopCountdown"));
    connect(stop, &QPushButton::clicked, this, &CCPageContactsTemporary::StopCountdown);
    bar->addWidget(countdownText_, 1);
    bar->addWidget(stop);
    countdownBar_->hide();
    // Ticks once a second while started; StartCountdown starts it and StopCountdown stops it.
    countdown_ = new QTimer(this);
    countdown_->setInterval(1000);
    connect(countdown_, &QTimer::timeout, this, &CCPageContactsTemporary::CountdownTick);
    // The list stays right below its column headings.
    layout->addWidget(row);
    layout->addWidget(reason_);
    layout->addWidget(countdownBar_);
}

// One button per outcome, in the order the hub lists them, each chosen by its key too; a remark;
// and "跳过" when the call needs no outcome.
void CCPageContactsTemporary::BuildOutcomePanel() {
    outcome_ = new QFrame(ui_->tempListContainer);
    outcome_->setObjectName(QStringLiteral("OutcomePanel"));
    outcome_->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(outcome_);
    outcomeFor_ = new QLabel(outcome_);
    outcomeFor_->setObjectName(QStringLiteral("labelOutcomeFor"));
    grid->addWidget(outcomeFor_, 0, 0, 1, 4);
    // PanelOutcomes gives the codes in order, and a code's place in that list picks its key and
    // its cell. For example, the code at i = 5 gets key 6, grid row 1 + 5/4 = 2, column 5 % 4 = 1.
    const auto codes = PanelOutcomes();
    for (size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        // Qt's key codes for the digits run in order from Key_1, so adding i gives the key of
        // digit i + 1.
        const QKeySequence key(Qt::Key(Qt::Key_1 + static_cast<int>(i)));
        QString text = ToQ(InfoOf(code).text);
        if (code == kCallBack)
            text += QStringLiteral("…");
        auto* button =
            new QPushButton(key.toString(QKeySequence::NativeText) + QStringLiteral(" ") + text, outcome_);
        button->setObjectName(QStringLiteral("ButtonOutcome%1").arg(code));
        connect(button, &QPushButton::clicked, this, [this, code] { ChooseOutcome(code); });
        // A key typed into the remark stays in the remark: the field takes its own keys first.
        auto* shortcut = new QShortcut(key, outcome_);
        // The shortcut's parent is the panel, so the keys only work while the panel is shown.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, code] { ChooseOutcome(code); });
        grid->addWidget(button, 1 + static_cast<int>(i) / 4, static_cast<int>(i) % 4);
    }
    remark_ = new QLineEdit(outcome_);
    remark_->setObjectName(QStringLiteral("EditOutcomeRemark"));
    remark_->setPlaceholderText(QStringLiteral("备注"));
    // Row 3 holds the remark across three columns and "跳过" in the fourth, below the outcome
    // buttons.
    grid->addWidget(remark_, 3, 0, 1, 3);
    auto* skip = new QPushButton(QStringLiteral("跳过"), outcome_);
    skip->setObjectName(QStringLiteral("ButtonOutcomeSkip"));
    connect(skip, &QPushButton::clicked, this, [this] {
        // Skipping records no outcome and starts no countdown; the user dials the next entry.
        logic_.SkipOutcome();
        outcome_->hide();
        remark_->clear();
    });
    grid->addWidget(skip, 3, 3);
    outcome_->hide();
    static_cast<QVBoxLayout*>(ui_->tempListContainer->layout())->addWidget(outcome_);
}

void CCPageContactsTemporary::AnchorSkin() {
    const Qt::Edges wide = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge;
    // The page stretches its toolbar, header and list container with the window; only the list
    // container follows the bottom edge.
    auto* page = new SkinAnchors(this);
    page->Anchor(ui_->tempToolbar, wide);
    page->Anchor(ui_->tempHeader, wide);
    page->Anchor(ui_->tempListContainer, wide | Qt::BottomEdge);
    // Send and add stay pinned to the toolbar's right end as it widens, while the import button
    // keeps its place on the left.
    auto* toolbar = new SkinAnchors(ui_->tempToolbar);
    for (QWidget* button : {ui_->ButtonSend, ui_->ButtonAdd})
        toolbar->Anchor(button, Qt::TopEdge | Qt::RightEdge);
}

bool CCPageContactsTemporary::eventFilter(QObject* watched, QEvent* event) {
    // The list's width (with or without its scroll bar) sets the columns of the entries.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        PlaceHeadings();
    // The resize is only observed, never consumed: the viewport still receives it.
    return QWidget::eventFilter(watched, event);
}

void CCPageContactsTemporary::PlaceHeadings() {
    // The columns are worked out with the rect an entry would have at the viewport's width, so the
    // headings line up with the columns drawn in the rows, and both narrow when the scroll bar
    // appears.
    const QRect entry(0, 0, list_->viewport()->width(), ui_->tempHeader->height());
    const TempContactDelegate::Columns c = delegate_->ColumnsOf(entry);
    auto place = [](QWidget* label, const QRect& column) {
        // Only the x and width change; each label keeps the y and height the skin gave it.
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
    // The dialog opens filled with the column letters the host remembers from the last import.
    const CallListHost::Letters last = logic_.LastLetters();
    // A parentless QPointer would not tell whether the dialog is open; import_ becomes null once
    // the dialog is destroyed, which lets OpenImport open a new one.
    import_ = new CImportExcel(mainWindow_, ToQ(last.name), ToQ(last.number), ToQ(last.remark));
    connect(import_, &CImportExcel::accepted, this, &CCPageContactsTemporary::Import);
    import_->show();
}

void CCPageContactsTemporary::Import(const QString& name, const QString& number, const QString& remark) {
    // When the host rejects the letters, no file chooser is shown.
    if (!logic_.CheckImport(FromQ(name), FromQ(number), FromQ(remark)))
        return;
    const QString path = ChooseWorkbook(mainWindow_, QString::fromStdString(logic_.ImportFolder()));
    // A cancelled chooser yields an empty path, which is passed on to ImportChosen as it is.
    logic_.ImportChosen(U8(FromQ(path)), FromQ(name), FromQ(number), FromQ(remark));
}

void CCPageContactsTemporary::OnListLoaded() {
    // BeginLoad starts a new generation; batches still queued for an older one find it outdated
    // and stop.
    const int generation = model_->BeginLoad();
    ui_->CheckBoxAll->setChecked(false);  // the new entries are all unticked
    // The call awaited belonged to the old list.
    outcome_->hide();
    // A countdown or a pending outcome belonged to the old list's entries, so both end here.
    StopCountdown();
    reason_->hide();
    RefreshProgress();
    filling_ = true;
    // The first batch is handed over at once; the rest follow through the event loop.
    NextBatch(generation);
}

void CCPageContactsTemporary::NextBatch(int generation) {
    // A newer list began meanwhile: the rest of this one never reaches the view.
    if (generation != model_->Generation())
        return;
    // Hands over up to kBatch more entries; while the model reports more to come, the next batch
    // is queued behind pending events, so the window keeps painting and taking input between
    // batches.
    if (model_->ShowMore(generation, kBatch)) {
        QMetaObject::invokeMethod(
            this, [this, generation] { NextBatch(generation); }, Qt::QueuedConnection);
        return;
    }
    filling_ = false;
    // Emitted only for a generation that ran to its last batch.
    emit loaded(generation);
}

void CCPageContactsTemporary::OnEntryChanged(size_t index) {
    // Only that row is redrawn and remeasured, through the model's dataChanged.
    model_->EntryChanged(static_cast<int>(index));
    RefreshProgress();
}

void CCPageContactsTemporary::OnTicksChanged() {
    // Ticks can change on every entry at once (tick-all, sending), so the whole list is refreshed.
    model_->AllChanged();
}

CTempMenu* CCPageContactsTemporary::OpenStatusMenu(int index, const QPoint& globalPos) {
    auto* menu = new CTempMenu(mainWindow_);
    // The index is captured when the menu opens; the host's ChooseStatus gets it together with the
    // chosen item.
    connect(menu, &CTempMenu::chosen, this,
            [this, index](int item) { logic_.ChooseStatus(static_cast<size_t>(index), item); });
    menu->popup(globalPos);
    return menu;
}

void CCPageContactsTemporary::OnPart(int row, TempContactDelegate::Part part, const QPoint& globalPos) {
    // Rows outside the host's entries are ignored, so every index below is within Entries().
    if (row < 0 || static_cast<size_t>(row) >= logic_.Entries().size())
        return;
    const auto index = static_cast<size_t>(row);
    switch (part) {
        case TempContactDelegate::kCheck:
            // The click flips the entry's tick through the host, which then reports the change
            // back as a changed entry or changed ticks.
            logic_.SetTicked(index, !logic_.Entries()[index].ticked);
            break;
        case TempContactDelegate::kStatus:
            OpenStatusMenu(row, globalPos);
            break;
        case TempContactDelegate::kCallTel:
            // false dials the fixed line and true the phone, as for kCallMobile below.
            logic_.Dial(index, false);
            RefreshProgress();
            break;
        case TempContactDelegate::kCallMobile:
            logic_.Dial(index, true);
            RefreshProgress();
            break;
        case TempContactDelegate::kSms:
            // With no MessageWindows instance the click does nothing.
            if (MessageWindows* windows = MessageWindows::Instance())
                windows->OpenConversation(ToQ(logic_.Entries()[index].name),
                                          ToQ(logic_.Entries()[index].number));
            break;
        // kPartCount is not a part that can be clicked; it is listed so the switch names every
        // value of Part.
        case TempContactDelegate::kPartCount:
            break;
    }
}

void CCPageContactsTemporary::SendToTicked() {
    const auto recipients = logic_.TickedRecipients();
    // With no recipients (nothing ticked), no SMS window is opened.
    if (!recipients)
        return;
    // An SMS window already open is raised and keeps its recipients.
    if (MessageWindows* windows = MessageWindows::Instance()) {
        if (CSmsNew* dialog = windows->OpenNewSms()) {
            for (size_t i = 0; i < recipients->numbers.size(); ++i)
                dialog->AddRecipient(ToQ(recipients->names[i]), ToQ(recipients->numbers[i]));
        }
    }
    // Calls TickAll as a click on the box does, and the box shows what it returns.
    ui_->CheckBoxAll->setChecked(logic_.TickAll());
}

// ---- working the list ----

void CCPageContactsTemporary::DialNext() {
    // A manual dial-next also ends a countdown still running.
    StopCountdown();
    const auto dialled = logic_.DialNext(false);
    const std::u16string& why = logic_.NotDialledReason();
    reason_->setText(ToQ(why));
    // After a successful dial the reason is hidden even if the host left text in it.
    reason_->setVisible(!dialled && !why.empty());
    if (dialled)
        list_->scrollTo(model_->index(static_cast<int>(*dialled)));
    RefreshProgress();
}

void CCPageContactsTemporary::OnOutcomeAwaited() {
    const auto index = logic_.AwaitingOutcome();
    // No awaited call, or an index past the entries, leaves the panel as it is.
    if (!index || *index >= logic_.Entries().size())
        return;
    StopCountdown();  // a call is on: the next one waits for its outcome
    const TempContact& entry = logic_.Entries()[*index];
    // The panel names the entry whose call is awaiting an outcome, so the user knows which one is
    // being recorded.
    outcomeFor_->setText(QStringLiteral("通话结果：") + ToQ(entry.name) + QStringLiteral(" ") +
                         ToQ(entry.number));
    remark_->clear();
    outcome_->show();
}

void CCPageContactsTemporary::ChooseOutcome(int code) {
    // Buttons and keys both end up here: nothing is recorded while the panel is hidden or the
    // callback dialog is open.
    if (!outcome_->isVisible() || callback_)
        return;
    if (code == kCallBack) {
        AskCallbackTime();
        return;
    }
    Record(code, 0);
}

// "call back at…": the time of the callback, an hour from now unless the user says otherwise.
void CCPageContactsTemporary::AskCallbackTime() {
    auto* dialog = new QDialog(mainWindow_);
    dialog->setObjectName(QStringLiteral("CallbackTimeDialog"));
    dialog->setWindowTitle(QStringLiteral("预约回拨"));
    // The dialog deletes itself when closed, and the QPointer callback_ then becomes null, which
    // lets ChooseOutcome take outcomes again.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("回拨时间"), dialog));
    // Starts 3600 seconds from the moment the dialog opens; the user can change it.
    auto* when = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(3600), dialog);
    when->setObjectName(QStringLiteral("EditCallbackTime"));
    when->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    when->setCalendarPopup(true);
    layout->addWidget(when);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Only OK records the callback; Cancel records nothing and leaves the panel open for another
    // choice.
    connect(dialog, &QDialog::accepted, this, [this, when] {
        // The host gets the chosen time as seconds since the epoch.
        Record(kCallBack, static_cast<std::time_t>(when->dateTime().toSecsSinceEpoch()));
    });
    callback_ = dialog;
    // open() shows the dialog window-modal and returns at once; the result arrives through the
    // accepted signal.
    dialog->open();
}

void CCPageContactsTemporary::Record(int code, std::time_t callbackAt) {
    // When the host refuses the outcome, the panel stays open with its remark so the user can
    // choose again.
    if (!logic_.RecordOutcome(code, FromQ(remark_->text()), callbackAt))
        return;
    outcome_->hide();
    remark_->clear();
    RefreshProgress();
    // A countdown only follows an outcome the host accepted.
    StartCountdown();
}

void CCPageContactsTemporary::StartCountdown() {
    countdownLeft_ = logic_.CountdownSeconds();
    // A zero or negative setting means no countdown at all: countdownLeft_ stays 0, as
    // CountdownLeft reports when none runs.
    if (countdownLeft_ <= 0) {
        countdownLeft_ = 0;
        return;  // the user dials the next one
    }
    // For example, with 5 seconds the bar shows 5, the ticks show 4, 3, 2 and 1, and the fifth
    // tick, five seconds after the start, dials the next entry.
    countdownText_->setText(QStringLiteral("%1秒后拨打下一个").arg(countdownLeft_));
    countdownBar_->show();
    countdown_->start();
}

void CCPageContactsTemporary::hideEvent(QHideEvent* event) {
    StopCountdown();
    QWidget::hideEvent(event);
}

void CCPageContactsTemporary::StopCountdown() {
    // Stopping an idle timer or hiding a hidden bar does no harm, so this is called freely before
    // every dial and on every new list.
    countdown_->stop();
    countdownLeft_ = 0;
    countdownBar_->hide();
}

void CCPageContactsTemporary::CountdownTick() {
    // The count drops before it is tested, so the dial happens on the tick that takes it to zero.
    if (--countdownLeft_ > 0) {
        countdownText_->setText(QStringLiteral("%1秒后拨打下一个").arg(countdownLeft_));
        return;
    }
    DialNext();  // stops the countdown first
}

void CCPageContactsTemporary::RefreshProgress() {
    // Any further calls in the same turn are folded into the one update already queued.
    if (progressQueued_)
        return;
    progressQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            progressQueued_ = false;
            // The text is read when the queued call runs, so it shows the host's state after every
            // change made in that turn.
            progress_->setText(ToQ(logic_.ProgressLine()));
        },
        Qt::QueuedConnection);
}

}  // namespace tvk

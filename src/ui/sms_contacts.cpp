/*
 * A frameless contact picker. Open creates it for one use, fills the PickerModel, and hands the
 * chosen contacts to a callback through the picked signal. Clicking a row toggles its tick, typing
 * filters the list and highlights the first match, and Up or Down in the search box moves the
 * highlight. Pick returns the ticked contacts, or the highlighted one when none is ticked.
 * labelChecked shows the tick count, or the reason when Pick finds nobody.
 */
#include "ui/sms_contacts.h"

#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <algorithm>

#include "ui/dialog_rules.h"
#include "ui/picker_model.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_contacts.h"

namespace tvk {

CSmsContacts* CSmsContacts::Open(QWidget* parent, std::vector<CTvkDataContact> contacts, Picked onPicked) {
    auto* picker = new CSmsContacts(parent);
    // Qt deletes the picker once it is closed, so the returned pointer is only good while the
    // dialog exists.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->Fill(std::move(contacts));
    if (onPicked) {
        // The picker is the connection's context, so the callback goes away together with it.
        connect(picker, &CSmsContacts::picked, picker,
                [onPicked](const std::vector<CTvkDataContact>& chosen) { onPicked(chosen); });
    }
    // open() shows the dialog window-modal and returns at once; the answer arrives only through
    // picked.
    picker->open();
    return picker;
}

CSmsContacts::CSmsContacts(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::SmsContactsSkin>()),
      model_(new PickerModel(this)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CContactsDlg"));
    setWindowTitle(QStringLiteral("选择联系人"));
    // Fixes the dialog at the size the skin file gave it.
    setFixedSize(size());
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    SetButtonImage(ui_->btnCheckAll, QStringLiteral("tabBtnUncheck.png"));
    MakeDraggable(ui_->dlgTitle);

    QListView* list = ui_->containerParent;
    list->setModel(model_);
    list->setUniformItemSizes(true);  // a whole book stays cheap to show
    // The highlighted row is the one Enter picks when nobody is ticked.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click toggles that contact's tick rather than only moving the highlight.
    connect(list, &QListView::clicked, this, [this](const QModelIndex& index) {
        model_->Toggle(index.row());
        ShowCount();
    });

    // The list follows the search box as the user types, as the contacts page does.
    connect(ui_->ButtonSearch, &QPushButton::clicked, this, &CSmsContacts::Search);
    connect(ui_->EditSearch, &QLineEdit::textChanged, this, &CSmsContacts::Search);
    ui_->EditSearch->installEventFilter(this);
    connect(ui_->btnCheckAll, &QPushButton::clicked, this, &CSmsContacts::CheckAll);
    connect(ui_->btnOk, &QPushButton::clicked, this, &CSmsContacts::Pick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QDialog::reject);
    // Enter anywhere, the search box included, presses "btnOk"; no other button is pressed by it.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    ui_->btnOk->setDefault(true);
    ShowCount();
    ApplyDialogRules(this);
}

CSmsContacts::~CSmsContacts() = default;

QListView* CSmsContacts::List() const {
    return ui_->containerParent;
}

void CSmsContacts::Fill(std::vector<CTvkDataContact> contacts) {
    // The search is cleared before the contacts are set, and the check-all button goes back to
    // unticked.
    ui_->EditSearch->clear();
    model_->SetContacts(std::move(contacts));
    ui_->btnCheckAll->setChecked(false);
    SetButtonImage(ui_->btnCheckAll, QStringLiteral("tabBtnUncheck.png"));
    HighlightRow(0);
    ShowCount();
}

std::vector<CTvkDataContact> CSmsContacts::Checked() const {
    return model_->Checked();
}

void CSmsContacts::Search() {
    model_->Filter(FromQ(ui_->EditSearch->text()));
    HighlightRow(0);
    ShowCount();
}

void CSmsContacts::HighlightRow(int row) {
    QListView* list = ui_->containerParent;
    if (model_->rowCount() == 0) {
        list->setCurrentIndex({});
        return;
    }
    // Clamped into the list: Up on row 0 stays on row 0, and Down on the last row stays there.
    const QModelIndex at = model_->index(std::clamp(row, 0, model_->rowCount() - 1));
    list->setCurrentIndex(at);
    list->scrollTo(at);
}

void CSmsContacts::Pick() {
    std::vector<CTvkDataContact> chosen = Checked();
    const QModelIndex current = ui_->containerParent->currentIndex();
    // With nobody ticked, OK or Enter picks the highlighted contact alone.
    if (chosen.empty() && current.isValid())
        chosen.push_back(model_->ContactAt(current.row()));
    if (chosen.empty()) {
        // Nothing ticked and nobody highlighted (the search found nobody): say so and stay.
        QString why = QStringLiteral("请勾选联系人");
        // For an empty list, the reason tells apart a book with no contacts from a search that
        // matched none.
        if (model_->rowCount() == 0) {
            why = ui_->EditSearch->text().isEmpty() ? QStringLiteral("没有可选的联系人")
                                                    : QStringLiteral("没有找到联系人，请换个关键字");
        }
        ui_->labelChecked->setText(why);
        ui_->EditSearch->setFocus(Qt::OtherFocusReason);
        return;
    }
    // picked is emitted before accept, so the callback runs while the dialog still exists.
    emit picked(chosen);
    accept();
}

bool CSmsContacts::eventFilter(QObject* watched, QEvent* event) {
    // Up and Down in the search box move the highlight through the list.
    if (watched == ui_->EditSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int row = ui_->containerParent->currentIndex().row();
            HighlightRow(key == Qt::Key_Up ? row - 1 : row + 1);
            // The key is consumed here, so the line edit never receives it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSmsContacts::CheckAll(bool checked) {
    SetButtonImage(ui_->btnCheckAll,
                   checked ? QStringLiteral("tabBtnCheck.png") : QStringLiteral("tabBtnUncheck.png"));
    model_->SetShownChecked(checked);
    ShowCount();
}

// Shares the label with Pick's reasons, so any later tick, search or refill replaces a reason with
// the count.
void CSmsContacts::ShowCount() {
    ui_->labelChecked->setText(QStringLiteral("已选 %1 人").arg(model_->CheckedCount()));
}

}  // namespace tvk

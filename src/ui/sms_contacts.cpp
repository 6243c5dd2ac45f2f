#include "ui/sms_contacts.h"

#include <QListView>
#include <QPushButton>

#include "ui/picker_model.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_contacts.h"

namespace tvk {

CSmsContacts* CSmsContacts::Open(QWidget* parent, std::vector<CTvkDataContact> contacts, Picked onPicked) {
    auto* picker = new CSmsContacts(parent);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->Fill(std::move(contacts));
    if (onPicked) {
        connect(picker, &CSmsContacts::picked, picker,
                [onPicked](const std::vector<CTvkDataContact>& chosen) { onPicked(chosen); });
    }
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
    setFixedSize(size());
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    SetButtonImage(ui_->btnCheckAll, QStringLiteral("tabBtnUncheck.png"));
    MakeDraggable(ui_->dlgTitle);

    QListView* list = ui_->containerParent;
    list->setModel(model_);
    list->setUniformItemSizes(true);  // a whole book stays cheap to show
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list, &QListView::clicked, this, [this](const QModelIndex& index) {
        model_->Toggle(index.row());
        ShowCount();
    });

    connect(ui_->ButtonSearch, &QPushButton::clicked, this, &CSmsContacts::Search);
    connect(ui_->EditSearch, &QLineEdit::returnPressed, this, &CSmsContacts::Search);
    connect(ui_->btnCheckAll, &QPushButton::clicked, this, &CSmsContacts::CheckAll);
    connect(ui_->btnOk, &QPushButton::clicked, this, [this] {
        emit picked(Checked());
        accept();
    });
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the search box searches; it never presses a default button.
    ui_->btnOk->setAutoDefault(false);
    ui_->btnCancel->setAutoDefault(false);
    ui_->ButtonSearch->setAutoDefault(false);
    ShowCount();
}

CSmsContacts::~CSmsContacts() = default;

QListView* CSmsContacts::List() const {
    return ui_->containerParent;
}

void CSmsContacts::Fill(std::vector<CTvkDataContact> contacts) {
    ui_->EditSearch->clear();
    model_->SetContacts(std::move(contacts));
    ui_->btnCheckAll->setChecked(false);
    SetButtonImage(ui_->btnCheckAll, QStringLiteral("tabBtnUncheck.png"));
    ShowCount();
}

std::vector<CTvkDataContact> CSmsContacts::Checked() const {
    return model_->Checked();
}

void CSmsContacts::Search() {
    model_->Filter(FromQ(ui_->EditSearch->text()));
    ShowCount();
}

void CSmsContacts::CheckAll(bool checked) {
    SetButtonImage(ui_->btnCheckAll,
                   checked ? QStringLiteral("tabBtnCheck.png") : QStringLiteral("tabBtnUncheck.png"));
    model_->SetShownChecked(checked);
    ShowCount();
}

void CSmsContacts::ShowCount() {
    ui_->labelChecked->setText(QStringLiteral("已选 %1 人").arg(model_->CheckedCount()));
}

}  // namespace tvk

#include "ui/notice_box.h"

#include "ui/dialog_rules.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_message.h"

namespace tvk {

CMessageBox::CMessageBox(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::MessageBoxSkin>()) {
    ui_->setupUi(this);
    // Notices carry the service's messages and contact names: shown as they stand, never as HTML.
    ui_->labelText->setTextFormat(Qt::PlainText);
    setWindowTitle(QStringLiteral("Tovrilka提醒"));
    setFixedSize(size());
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QWidget::hide);
    connect(ui_->btnOK, &QPushButton::clicked, this, &QWidget::hide);
    ui_->btnOK->setDefault(true);
    ApplyDialogRules(this);
}

CMessageBox::~CMessageBox() = default;

void CMessageBox::ShowText(const QString& text) {
    ui_->labelText->setText(text);
    if (!isVisible()) {
        move(parentWidget()->geometry().topLeft() + QPoint(250, 150));
        show();
    }
    raise();
}

QString CMessageBox::Text() const {
    return ui_->labelText->text();
}

}  // namespace tvk

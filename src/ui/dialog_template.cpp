/*
 * Edits one SMS template: the fields start from the given record, and Save copies that record,
 * replaces only its title and content so the id and other fields are kept, and asks the host to
 * store it.
 */
#include "ui/dialog_template.h"

#include "messages/messages_host.h"
#include "ui/dialog_frame.h"
#include "ui/qt_text.h"
#include "ui_dlg_template.h"

namespace tvk {

CDialogTemplate::CDialogTemplate(MessagesHost& messages, const CTvkDataTempSMS& temp)
    : messages_(messages), ui_(std::make_unique<Ui::TemplateSkin>()), temp_(temp) {
    ui_->setupUi(this);
    DressDialog(this, QStringLiteral("短信模版"), ui_->ButtonSave);
    ui_->EditTitle->setText(ToQ(temp.title));
    ui_->EditContent->setPlainText(ToQ(temp.content));
    connect(ui_->ButtonSave, &QPushButton::clicked, this, &CDialogTemplate::Save);
    connect(ui_->ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
}

CDialogTemplate::~CDialogTemplate() = default;

void CDialogTemplate::Save() {
    CTvkDataTempSMS temp = temp_;
    temp.title = FromQ(ui_->EditTitle->text());
    temp.content = FromQ(ui_->EditContent->toPlainText());
    // The dialog closes only when the host reports the template stored; otherwise it stays open
    // with the user's edits.
    if (messages_.SaveTemplate(temp))
        close();
}

}  // namespace tvk

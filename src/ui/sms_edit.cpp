/*
 * Shows the conversation with one number and sends a reply to it. The constructor sets up the
 * skin, wires the send and template buttons and fills the list through Reload. Reload asks
 * MessagesHost for the conversation of `number_` and builds one bubble widget per message. Send
 * hands name, number and text to the host; only when the host reports success does it mark the
 * dialog sent, lock the button, reload and schedule the close after kCloseDelayMs.
 */
#include "ui/sms_edit.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "messages/messages_host.h"
#include "ui/dialog_frame.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui_dlg_sms_edit.h"

namespace tvk {

CSmsEdit::CSmsEdit(MessagesHost& messages, MessageWindows& windows, const QString& name,
                   const QString& number)
    : messages_(messages), ui_(std::make_unique<Ui::SmsEditSkin>()), name_(name), number_(number) {
    ui_->setupUi(this);
    // The title falls back to the number when no name is known.
    DressDialog(this, name.isEmpty() ? number : name, ui_->btnSendSms);
    // Plain text, so a name or number holding markup shows as typed rather than being rendered.
    ui_->userName->setTextFormat(Qt::PlainText);
    ui_->userPhone->setTextFormat(Qt::PlainText);
    ui_->userName->setText(name.isEmpty() ? QStringLiteral("未知联系人") : name);
    ui_->userPhone->setText(number);
    ui_->ContainerSms->setSelectionMode(QAbstractItemView::NoSelection);
    ui_->ContainerSms->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(ui_->btnSendSms, &QPushButton::clicked, this, &CSmsEdit::Send);
    // The lambda holds the MessageWindows passed in by reference, so that object must outlive this
    // dialog.
    connect(ui_->ButtonTemplate, &QPushButton::clicked, this, [&windows] { windows.OpenTemplatePicker(); });
    Reload();
}

CSmsEdit::~CSmsEdit() = default;

void CSmsEdit::SetText(const QString& text) {
    ui_->EditSms->setPlainText(text);
}

QString CSmsEdit::Text() const {
    return ui_->EditSms->toPlainText();
}

void CSmsEdit::Reload() {
    QListWidget* list = ui_->ContainerSms;
    list->clear();
    // The bubble width is read from the viewport when Reload runs, less 12 pixels; each later
    // Reload measures it again.
    const int width = list->viewport()->width() - 12;
    for (const CTvkDataSMS& sms : messages_.Conversation(FromQ(number_))) {
        auto* item = new QListWidgetItem(list);
        // The item shows no text of its own, since the bubble widget drawn on it shows content and
        // time.
        item->setData(Qt::DisplayRole, QString());
        item->setData(Qt::UserRole, ToQ(sms.content));
        item->setData(Qt::UserRole + 1, ToQ(sms.smstime));
        auto* bubble = new QWidget(list);
        auto* layout = new QVBoxLayout(bubble);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->setSpacing(2);
        auto* time = new QLabel(ToQ(sms.smstime), bubble);
        time->setObjectName(QStringLiteral("LabelTime"));
        time->setTextFormat(Qt::PlainText);
        auto* content = new QLabel(ToQ(sms.content), bubble);
        content->setObjectName(QStringLiteral("SmsContent"));
        content->setWordWrap(true);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->setTextFormat(Qt::PlainText);
        layout->addWidget(time);
        layout->addWidget(content);
        bubble->setFixedWidth(width);
        // The row's height is taken from the bubble after its width is fixed, so it holds the
        // wrapped text.
        item->setSizeHint(QSize(width, bubble->sizeHint().height()));
        list->setItemWidget(item, bubble);
    }
}

void CSmsEdit::Send() {
    // After one successful send, further clicks do nothing until the dialog closes.
    if (sent_)
        return;
    // On failure nothing changes: the text stays, `sent_` stays false and the user can press
    // again.
    if (!messages_.SendConversationSms(FromQ(name_), FromQ(number_), FromQ(Text())))
        return;
    sent_ = true;
    ui_->EditSms->clear();
    ui_->btnSendSms->setEnabled(false);
    ui_->btnSendSms->setText(QStringLiteral("已发送"));
    Reload();  // the message just sent shows on top while the dialog stays
    // With `this` as context, the timer is dropped if the dialog is destroyed before it fires.
    QTimer::singleShot(kCloseDelayMs, this, &QWidget::close);
}

}  // namespace tvk

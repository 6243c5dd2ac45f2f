// Feedback to the makers: a text and a way to reach the sender.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/cloud_account_host.h"
#include "ui/cloud_dialogs.h"
#include "ui/qt_text.h"

namespace tvk {

CSettingFeedback::CSettingFeedback(CloudAccountHost& cloud, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("意见反馈"), QStringLiteral("意见反馈"), "CSettingFeedback",
                     QSize(440, 340)),
      cloud_(cloud) {
    content_ = new QPlainTextEdit(Content());
    content_->setObjectName(QStringLiteral("editContent"));
    content_->setPlaceholderText(QStringLiteral("请输入您的意见或建议"));
    AddWidget(content_);
    contact_ = MakeEdit("editContact", QString());
    contact_->setPlaceholderText(QStringLiteral("输入QQ或手机号"));
    // The contact is limited to 15 characters.
    contact_->setMaxLength(15);
    AddRow({MakeLabel("labelContact", QStringLiteral("联系方式：")), contact_});
    result_ = MakeLabel("labelResult", QString());
    result_->setTextFormat(Qt::PlainText);  // shows the service's message
    AddWidget(result_);
    submit_ = MakeButton("btnSubmit", QStringLiteral("提交"));
    AddButtons({submit_});

    connect(submit_, &QPushButton::clicked, this, [this] {
        // The button stays disabled until ShowResult runs, which is the only place here that
        // enables it again, so only one submission is in flight at a time.
        submit_->setEnabled(false);
        result_->setText(QStringLiteral("正在提交..."));
        // The texts are sent as typed, even when empty; the outcome arrives later through
        // ShowResult.
        cloud_.SendFeedback(FromQ(content_->toPlainText()), FromQ(contact_->text()));
    });
}

void CSettingFeedback::ShowResult(bool sent, const QString& text) {
    submit_->setEnabled(true);
    result_->setText(text);
    // On success the message also goes to Notice and the dialog closes, which deletes it. On
    // failure it stays open with the message shown and the typed text kept.
    if (sent) {
        cloud_.Notice(FromQ(text));
        close();
    }
}

}  // namespace tvk

#pragma once
// CSmsEdit: the conversation with one number (skin dlg_sms_edit.ui, window class "CNewSmsDlg"):
// "userName" and "userPhone" of the other party, their messages of the current account in
// "ContainerSms", newest first ("SmsContent" and "LabelTime" each), and a new message sent with
// "btnSendSms"; once sent, the dialog closes 1500 ms later.
#include <QWidget>
#include <memory>

namespace Ui {
class SmsEditSkin;
}

namespace tvk {

class MessagesHost;
class MessageWindows;

class CSmsEdit : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCloseDelayMs = 1500;

    CSmsEdit(MessagesHost& messages, MessageWindows& windows, const QString& name, const QString& number);
    ~CSmsEdit() override;

    const QString& Number() const { return number_; }
    void SetText(const QString& text);
    QString Text() const;
    bool Sent() const { return sent_; }
    // The messages again (after a send).
    void Reload();

  private:
    void Send();

    MessagesHost& messages_;
    std::unique_ptr<Ui::SmsEditSkin> ui_;
    QString name_, number_;
    bool sent_ = false;
};

}  // namespace tvk

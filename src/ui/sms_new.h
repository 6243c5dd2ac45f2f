#pragma once
// CSmsNew: the new-message dialog "新建短信" (skin dlg_sms_new.ui). The recipients are the number
// typed into "EditInput" and the tiles of "TileLayoutList" (from the contact pickers or the quick
// call); the text is written or taken from a template. "ButtonSend" asks the hub to send; once
// sent, the dialog closes 1500 ms later without holding the window still meanwhile.
#include <QWidget>
#include <memory>
#include <vector>

#include "messages/sms_rules.h"

namespace Ui {
class SmsNewSkin;
}

namespace tvk {

class MessagesHost;
class MessageWindows;

class CSmsNew : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kCloseDelayMs = 1500;

    CSmsNew(MessagesHost& messages, MessageWindows& windows);
    ~CSmsNew() override;

    // A recipient tile; a number that already has one gets no second.
    void AddRecipient(const QString& name, const QString& number);
    std::vector<SmsRecipient> Tiles() const;
    void SetText(const QString& text);
    QString Text() const;
    // True from a successful send until the dialog closes.
    bool Sent() const { return sent_; }

  private:
    void Send();
    void ShowCount();

    MessagesHost& messages_;
    MessageWindows& windows_;
    std::unique_ptr<Ui::SmsNewSkin> ui_;
    bool sent_ = false;
};

}  // namespace tvk

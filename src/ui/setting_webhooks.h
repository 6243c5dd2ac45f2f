#pragma once
// "Webhook设置": the webhook endpoints (url, the events they take, the secret masked, switched
// off or not), the delivery log of the endpoint chosen (its newest attempts with their time and
// result), and "重新投递" for the event of the attempt chosen. What it shows is read on the hub's
// worker; a redelivery runs there too, and the log is read again when it is over.
#include <vector>

#include "app/webhooks_host.h"
#include "ui/setting_base.h"

class QTableWidget;

namespace tvk {

class CSettingWebhooks : public CSettingBaseUI {
    Q_OBJECT
  public:
    CSettingWebhooks(WebhooksHost& webhooks, QWidget* mainWindow);

  private:
    void Read();
    void Show(WebhookOverview overview);
    void ShowAttempts();
    void Redeliver();

    WebhooksHost& webhooks_;
    QTableWidget* endpoints_;
    QTableWidget* attempts_;
    QLabel* result_;
    QPushButton* redeliver_;
    WebhookOverview shown_;
    std::vector<int64_t> rowEvents_;  // the event id of each row of attempts_
    bool busy_ = false;
    bool firstRead_ = true;
};

}  // namespace tvk

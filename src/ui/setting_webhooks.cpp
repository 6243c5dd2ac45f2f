/*
 * Shows a WebhookOverview fetched through WebhooksHost. The endpoint table lists every endpoint,
 * and the attempt table lists only the delivery records whose url matches the selected endpoint.
 * Read asks the host for the overview, and Show stores it in shown_ and rebuilds both tables.
 * ShowAttempts keeps rowEvents_ in step with the log rows. Redeliver resends the selected row's
 * event, holds busy_ until the host answers, and then reads again. Each host callback checks a
 * QPointer first, so an answer that comes after the dialog is gone is dropped.
 */
#include "ui/setting_webhooks.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "ui/qt_text.h"

namespace tvk {
namespace {

// Builds a read-only table with no rows and one column per heading. A click selects one whole row,
// the row-number header is hidden, and the last column takes the spare width.
QTableWidget* MakeTable(QWidget* parent, const char* name, const QStringList& headings) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(headings);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// Fills the given row left to right, so that row must already exist; the table owns each new item.
void SetRow(QTableWidget* table, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A status from 200 to 299 counts as delivered: 204 gives "送达（HTTP 204）". A status of 500 with the
// error "timeout" gives "HTTP 500：timeout". A status of 0 gives "未送达", followed by the error when
// there is one.
QString Outcome(const DeliveryRecord& r) {
    if (r.status >= 200 && r.status < 300)
        return QStringLiteral("送达（HTTP %1）").arg(r.status);
    QString text = r.status ? QStringLiteral("HTTP %1").arg(r.status) : QStringLiteral("未送达");
    if (!r.error.empty())
        text += QStringLiteral("：") + FromUtf8(r.error);
    return text;
}

}  // namespace

CSettingWebhooks::CSettingWebhooks(WebhooksHost& webhooks, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("Webhook设置"), QStringLiteral("Webhook设置"),
                     "CSettingWebhooks", QSize(640, 460)),
      webhooks_(webhooks) {
    endpoints_ = MakeTable(
        Content(), "tableEndpoints",
        {QStringLiteral("地址"), QStringLiteral("事件"), QStringLiteral("密钥"), QStringLiteral("状态")});
    endpoints_->setMaximumHeight(120);
    AddWidget(endpoints_);
    attempts_ = MakeTable(Content(), "tableAttempts",
                          {QStringLiteral("时间"), QStringLiteral("事件"), QStringLiteral("类型"),
                           QStringLiteral("第几次"), QStringLiteral("结果")});
    AddWidget(attempts_);
    result_ = MakeLabel("labelResult", QStringLiteral("正在读取..."));
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    AddWidget(result_);
    auto* refresh = MakeButton("btnRefresh", QStringLiteral("刷新"));
    redeliver_ = MakeButton("btnRedeliver", QStringLiteral("重新投递"));
    redeliver_->setEnabled(false);
    AddButtons({refresh, redeliver_});

    connect(endpoints_, &QTableWidget::itemSelectionChanged, this, [this] { ShowAttempts(); });
    connect(attempts_, &QTableWidget::itemSelectionChanged, this,
            [this] { redeliver_->setEnabled(!busy_ && !attempts_->selectedItems().isEmpty()); });
    connect(refresh, &QPushButton::clicked, this, [this] { Read(); });
    connect(redeliver_, &QPushButton::clicked, this, [this] { Redeliver(); });
    Read();
}

void CSettingWebhooks::Read() {
    QPointer<CSettingWebhooks> self(this);
    webhooks_.ReadWebhooks([self](WebhookOverview overview) {
        if (self)  // closed meanwhile: nothing to show it in
            self->Show(std::move(overview));
    });
}

void CSettingWebhooks::Show(WebhookOverview overview) {
    // Remembers the row selected before the rebuild, or 0 when none is, so a refresh stays on the
    // same endpoint where it still exists.
    const int chosen = std::max(0, endpoints_->currentRow());
    shown_ = std::move(overview);
    endpoints_->setRowCount(static_cast<int>(shown_.endpoints.size()));
    for (int i = 0; i < endpoints_->rowCount(); ++i) {
        const WebhookEndpointState& e = shown_.endpoints[static_cast<size_t>(i)];
        SetRow(endpoints_, i,
               {FromUtf8(e.url), e.events.empty() ? QStringLiteral("全部") : FromUtf8(e.events),
                FromUtf8(e.maskedSecret),
                e.switchedOff ? QStringLiteral("已停用（回答 410，改了地址才会再发）")
                              : QStringLiteral("启用")});
    }
    // Problems and the no-endpoint hint replace whatever the result line said; otherwise only the
    // first read clears it.
    if (!shown_.problems.empty() || shown_.endpoints.empty()) {
        QStringList lines;
        for (const std::string& p : shown_.problems)
            lines << FromUtf8(p);
        if (shown_.endpoints.empty())
            lines << QStringLiteral("没有可用的接收方：在设置文件的 [webhooks] 一节写 url= 和 secret=。");
        result_->setText(lines.join('\n'));
    } else if (firstRead_) {
        result_->clear();  // "正在读取..."; later the outcome of a redelivery stays in view
    }
    firstRead_ = false;
    // Reselects the remembered row, clamped to the last one: with row 3 remembered and two
    // endpoints left, row 1 is selected.
    if (endpoints_->rowCount() > 0)
        endpoints_->selectRow(std::min(chosen, endpoints_->rowCount() - 1));
    // Also called directly, because with no endpoints nothing is selected and the log must still
    // be emptied.
    ShowAttempts();
}

void CSettingWebhooks::ShowAttempts() {
    const int chosen = endpoints_->currentRow();
    const std::string url =
        chosen >= 0 && chosen < static_cast<int>(shown_.endpoints.size()) ? shown_.endpoints[chosen].url : "";
    // The log is rebuilt from scratch, with rowEvents_ in step, so row i of attempts_ holds the
    // event rowEvents_[i].
    attempts_->setRowCount(0);
    rowEvents_.clear();
    for (const DeliveryRecord& r : shown_.attempts) {
        if (r.url != url)
            continue;
        const int row = attempts_->rowCount();
        attempts_->insertRow(row);
        SetRow(attempts_, row,
               {FromUtf8(r.time), QString::number(r.eventId), FromUtf8(r.eventType),
                r.attempt == 0 ? QStringLiteral("手动重发") : QString::number(r.attempt), Outcome(r)});
        rowEvents_.push_back(r.eventId);
    }
    redeliver_->setEnabled(!busy_ && !attempts_->selectedItems().isEmpty());
}

void CSettingWebhooks::Redeliver() {
    const int row = attempts_->currentRow();
    if (busy_ || row < 0 || row >= static_cast<int>(rowEvents_.size()))
        return;
    const int64_t eventId = rowEvents_[static_cast<size_t>(row)];
    // busy_ stops the guard above, and the selection handler, from re-enabling the button until
    // the host answers.
    busy_ = true;
    redeliver_->setEnabled(false);
    result_->setText(QStringLiteral("正在重新投递事件 %1...").arg(eventId));
    QPointer<CSettingWebhooks> self(this);
    // The outcome and the host's report replace the progress line, and Read then reloads the log.
    // Because firstRead_ is already false, Show keeps this text in view unless there are problems
    // to list.
    webhooks_.RedeliverEvent(eventId, [self, eventId](bool delivered, std::string report) {
        if (!self)
            return;
        self->busy_ = false;
        self->redeliver_->setEnabled(!self->attempts_->selectedItems().isEmpty());
        self->result_->setText((delivered ? QStringLiteral("事件 %1 已重新送达。").arg(eventId)
                                          : QStringLiteral("事件 %1 未能全部送达。").arg(eventId)) +
                               '\n' + FromUtf8(report).trimmed());
        self->Read();
    });
}

}  // namespace tvk

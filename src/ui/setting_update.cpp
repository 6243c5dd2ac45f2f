// Version check: the service publishes the newest version and where to download it.
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "app/cloud_account_host.h"
#include "app/version.h"
#include "common/text.h"
#include "ui/cloud_dialogs.h"
#include "ui/qt_text.h"

namespace tvk {

CSettingUpdate::CSettingUpdate(CloudAccountHost& cloud, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("版本更新"), QStringLiteral("版本更新"), "CSettingUpdate",
                     QSize(400, 230)),
      cloud_(cloud) {
    AddWidget(MakeLabel("labelVersion", QStringLiteral("当前版本: ") + QString::fromLatin1(kVersion)));
    hint_ = MakeLabel("labelHint", QStringLiteral("点击检查是否有新版本更新"));
    hint_->setTextFormat(Qt::PlainText);  // shows the published version as the service wrote it
    AddWidget(hint_);
    button_ = MakeButton("btnCheck", QStringLiteral("检查更新"));
    AddButtons({button_});
    connect(button_, &QPushButton::clicked, this, &CSettingUpdate::OnButton);
}

CSettingUpdate::~CSettingUpdate() = default;

void CSettingUpdate::closeEvent(QCloseEvent* event) {
    // Later checks are automatic again: they show nothing when no newer version exists.
    cloud_.OnUpdateDialogClosed();
    CSettingBaseUI::closeEvent(event);
}

void CSettingUpdate::OnButton() {
    if (downloadUrl_.empty()) {
        cloud_.CheckVersion();
        return;
    }
    // The address comes from the service: only a web page is opened, never a local file or program.
    const QUrl url(QString::fromStdString(downloadUrl_), QUrl::StrictMode);
    if (url.isValid() &&
        (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"))) {
        if (!QDesktopServices::openUrl(url))
            cloud_.Notice(u"无法打开浏览器：" + FromQ(url.toString()));
    } else {
        cloud_.Notice(u"下载地址无效：" + U16(downloadUrl_));
    }
    close();
}

void CSettingUpdate::ShowNewVersion(const QString& version, const std::string& downloadUrl) {
    hint_->setText(QStringLiteral("发现新版本,建议更新后使用，版本号：") + version);
    downloadUrl_ = downloadUrl;
    button_->setText(QStringLiteral("立即更新"));
}

void CSettingUpdate::ShowNoNewVersion() {
    hint_->setText(QStringLiteral("没有发现新版本，谢谢对Tovrilka的支持"));
    downloadUrl_.clear();
    button_->setText(QStringLiteral("检查更新"));
}

}  // namespace tvk

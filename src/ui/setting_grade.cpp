/*
 * A firmware upgrade dialog: the user picks a file, and Start hands its path to FirmwareHost.
 * Progress comes back through SetStatus, SetProgress and SetFirmwareVersion, which only rewrite
 * labels; Status() reads the status label back. The link label opens the firmware web page through
 * DesktopHost.
 */
#include "ui/setting_grade.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/desktop_host.h"
#include "app/firmware_host.h"
#include "ui/file_chooser.h"
#include "ui/qt_text.h"
#include "ui/web_pages.h"

namespace tvk {

CSettingGrade::CSettingGrade(FirmwareHost& firmware, DesktopHost& desktop, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("固件升级"), QStringLiteral("固件升级"), "CSettingGrade",
                     QSize(440, 330)),
      firmware_(firmware),
      desktop_(desktop) {
    status_ = MakeLabel("labelStatus", QStringLiteral("等待升级"));
    status_->setAlignment(Qt::AlignCenter);
    AddWidget(status_);
    AddWidget(MakeLabel("labelHint1", QStringLiteral("1、固件升级过程请勿断电。")));
    version_ = MakeLabel("labelHint2", QString());
    AddWidget(version_);
    QLabel* download =
        MakeLabel("labelHint3", QStringLiteral("<a href=\"firmware\">3、点击下载最新固件升级程序。</a>"));
    download->setTextFormat(Qt::RichText);
    AddWidget(download);
    path_ = MakeEdit("editPath", QString());
    path_->setPlaceholderText(QStringLiteral("升级文件"));
    AddWidget(path_);
    QPushButton* import = MakeButton("btnImport", QStringLiteral("导入文件"));
    QPushButton* start = MakeButton("btnStart", QStringLiteral("开始升级"));
    AddButtons({import, start});
    SetDefaultButton(start);
    // The version is read from the host once at construction; later versions arrive through
    // SetFirmwareVersion.
    SetFirmwareVersion(ToQ(firmware.FirmwareVersion()));

    connect(download, &QLabel::linkActivated, this, [this] { OpenWebPage(desktop_, WebPage::kFirmware); });
    connect(import, &QPushButton::clicked, this, &CSettingGrade::ChooseFile);
    connect(start, &QPushButton::clicked, this, &CSettingGrade::Start);
}

void CSettingGrade::ChooseFile() {
    // The chooser starts in the documents folder. A cancelled choice gives an empty path, which
    // leaves the edit unchanged.
    const QString path = ChooseFileToOpen(this, QString::fromStdString(desktop_.DocumentsFolder()),
                                          QStringLiteral("导入文件"), QStringLiteral("全部文件 (*)"));
    if (!path.isEmpty())
        path_->setText(path);
}

void CSettingGrade::Start() {
    // Only an empty or all-blank path is refused here; everything else about the file is left to
    // BeginUpgrade.
    const QString path = path_->text().trimmed();
    if (path.isEmpty()) {
        SetStatus(QStringLiteral("请选择正确的升级文件"));
        return;
    }
    firmware_.BeginUpgrade(path.toStdString());
}

void CSettingGrade::SetStatus(const QString& text) {
    status_->setText(text);
}

void CSettingGrade::SetProgress(int percent) {
    // For example, 42 shows as "固件升级中:42%".
    status_->setText(QStringLiteral("固件升级中:%1%").arg(percent));
}

void CSettingGrade::SetFirmwareVersion(const QString& version) {
    version_->setText(QStringLiteral("2、当前版本: ") + version);
}

QString CSettingGrade::Status() const {
    return status_->text();
}

}  // namespace tvk

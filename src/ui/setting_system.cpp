// The management system's address: the IP saved here is the only peer the management link
// accepts (read when the link starts); what is refused and why is the hub's (SettingsHost).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "app/settings_host.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingSystem::CSettingSystem(SettingsHost& settings, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("配置管理系统信息"), QStringLiteral("配置管理系统信息"),
                     "CSettingSystem", QSize(400, 290)) {
    const MgmtLinkForm saved = settings.MgmtLink();
    QLineEdit* ip = MakeEdit("editIp", ToQ(saved.ip));
    QLineEdit* port = MakeEdit("editPort", ToQ(saved.port));
    QLineEdit* user = MakeEdit("editUserId", ToQ(saved.userid));
    // Digits only; the range is checked on "保存", where a refusal can say what is wrong.
    port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), port));
    AddFields({{MakeLabel("labelIp", QStringLiteral("IP:")), ip},
               {MakeLabel("labelPort", QStringLiteral("端口:")), port},
               {MakeLabel("labelUserId", QStringLiteral("用户ID:")), user}});
    QLabel* status = MakeLabel("labelStatus", QStringLiteral("保存后，管理系统链接在下次启动时使用新的IP。"));
    AddWidget(status);
    QPushButton* cancel = MakeButton("btnCancel", QStringLiteral("取消"));
    QPushButton* save = MakeButton("btnSave", QStringLiteral("保存"));
    AddButtons({cancel, save});
    SetDefaultButton(save);

    // A refusal is said in the dialog's own status line, marked as an error, and the field to
    // mend gets the focus.
    auto refuse = [status](QLineEdit* field, const QString& text) {
        status->setText(text);
        status->setProperty("error", true);
        status->style()->unpolish(status);
        status->style()->polish(status);
        field->setFocus();
        field->selectAll();
    };
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(save, &QPushButton::clicked, this, [this, &settings, ip, port, user, refuse] {
        const auto refusal = settings.SaveMgmtLink(
            {FromQ(ip->text()), FromQ(port->text().trimmed()), FromQ(user->text().trimmed())});
        if (refusal) {
            refuse(refusal->field == MgmtLinkRefusal::Field::kPort ? port : ip, ToQ(refusal->text));
            return;
        }
        close();
    });
}

}  // namespace tvk

// The management system's address: the IP saved here is the only peer the management link
// accepts (read when the link starts), so a typo must not lock everyone out unnoticed — a text
// that is no address the link can match (mgmt_peer.h) is refused.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "app/desktop_rules.h"
#include "app/main_window.h"
#include "common/text.h"
#include "mgmt/mgmt_peer.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingSystem::CSettingSystem(CMainWndUI& hub, QWidget* mainWindow)
    : CSettingBaseUI(hub, mainWindow, QStringLiteral("配置管理系统信息"), QStringLiteral("配置管理系统信息"),
                     "CSettingSystem", QSize(400, 290)) {
    QLineEdit* ip = MakeEdit("editIp", ToQ(hub.Ini().GetValue(u"mgmt", u"ip")));
    QLineEdit* port = MakeEdit("editPort", ToQ(hub.Ini().GetValue(u"mgmt", u"port")));
    QLineEdit* user = MakeEdit("editUserId", ToQ(hub.Ini().GetValue(u"mgmt", u"userid")));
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
    connect(save, &QPushButton::clicked, this, [this, ip, port, user, refuse] {
        const std::optional<std::string> address = LinkPeerAddress(ip->text().toStdString());
        if (!address) {
            refuse(ip, QStringLiteral("请输入正确的IP地址"));
            return;
        }
        if (!IsPortText(FromQ(port->text().trimmed()))) {
            refuse(port, QStringLiteral("请输入1-65535之间的端口号"));
            return;
        }
        const bool saved = hub_.Ini().SetValue(u"mgmt", u"ip", U16(*address)) &&
                           hub_.Ini().SetValue(u"mgmt", u"port", FromQ(port->text().trimmed())) &&
                           hub_.Ini().SetValue(u"mgmt", u"userid", FromQ(user->text().trimmed()));
        if (!saved) {
            refuse(ip, QStringLiteral("保存失败：配置文件无法写入"));
            return;
        }
        close();
    });
}

}  // namespace tvk

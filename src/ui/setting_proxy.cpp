// Proxy address and port for the cloud client.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/desktop_rules.h"
#include "app/settings_host.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingProxy::CSettingProxy(SettingsHost& settings, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("代理设置"), QStringLiteral("代理设置"), "CSettingProxy",
                     QSize(400, 230)) {
    // Both fields start from the saved proxy settings.
    QLineEdit* address = MakeEdit("editProxyIp", ToQ(settings.Settings().proxy_ip));
    QLineEdit* port = MakeEdit("editProxyPort", ToQ(settings.Settings().proxy_port));
    AddFields({{MakeLabel("labelProxyIp", QStringLiteral("地址:")), address},
               {MakeLabel("labelProxyPort", QStringLiteral("端口:")), port}});
    QPushButton* ok = MakeButton("btnOK", QStringLiteral("确定"));
    AddButtons({ok});
    SetDefaultButton(ok);

    // Each edit of the port passes through ClampProxyPortText, and only a differing result is
    // written back, so a text that comes through unchanged is not set again.
    connect(port, &QLineEdit::textChanged, this, [port](const QString& text) {
        const QString clamped = ToQ(ClampProxyPortText(FromQ(text)));
        if (clamped != text)
            port->setText(clamped);
    });
    // Address and port are saved together, and only on "确定"; closing the dialog any other way
    // keeps the stored values.
    connect(ok, &QPushButton::clicked, this, [this, &settings, address, port] {
        settings.SetProxy(FromQ(address->text()), FromQ(port->text()));
        close();
    });
}

}  // namespace tvk

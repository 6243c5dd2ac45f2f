// IP dialling: the switch is saved the moment it flips; the carrier prefix only with "保存"
// (closing with "btnClosed" discards a typed prefix).
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/settings_host.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

// on_ counts any stored ip_switch of 1 or more as on, while a flip writes back only 0 or 1.
CSettingIP::CSettingIP(SettingsHost& settings, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("IP设置"), QStringLiteral("自定义IP前缀"), "CSettingIP",
                     QSize(400, 230)),
      settings_(settings),
      on_(settings.Settings().ip_switch >= 1) {
    switch_ = MakeButton("switchButton", QString());
    switch_->setCheckable(true);
    QLineEdit* prefix = MakeEdit("editIpPrefix", ToQ(settings.Settings().ip_no));
    AddFields({{MakeLabel("labelSwitch", QStringLiteral("智能IP拨号开关:")), switch_},
               {MakeLabel("labelIpPrefix", QStringLiteral("运营商IP拨号前缀:")), prefix}});
    QPushButton* save = MakeButton("saveButton", QStringLiteral("保存"));
    AddButtons({save});
    SetDefaultButton(save);
    // Sets the switch's text and checked state from the saved value before any click can change
    // it.
    ShowSwitch();

    // on_ drives the state, not the button's own toggle, and ShowSwitch resets the checked state
    // so the two agree; the new value is saved at once.
    connect(switch_, &QPushButton::clicked, this, [this] {
        on_ = !on_;
        ShowSwitch();
        settings_.SetIpSwitch(on_ ? 1 : 0);
    });
    // The typed prefix is saved only here, and the dialog closes after saving.
    connect(save, &QPushButton::clicked, this, [this, prefix] {
        settings_.SetIpNumber(FromQ(prefix->text()));
        close();
    });
}

void CSettingIP::ShowSwitch() {
    switch_->setText(on_ ? QStringLiteral("打开") : QStringLiteral("关闭"));
    switch_->setChecked(on_);
}

}  // namespace tvk

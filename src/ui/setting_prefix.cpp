// The outside-line prefix and local area code dialogs: the box stores the value and echoes it;
// the hub keeps the setting only when that echo arrives.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/settings_host.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingPrefix::CSettingPrefix(SettingsHost& settings, QWidget* mainWindow, Mode mode)
    : CSettingBaseUI(mainWindow,
                     mode == kPrefix ? QStringLiteral("出局号设置") : QStringLiteral("本地区号设置"),
                     mode == kPrefix ? QStringLiteral("出局号设置") : QStringLiteral("本地区号设置"),
                     mode == kPrefix ? "CSettingPrefix" : "CSettingAreaCode", QSize(400, 230)) {
    const CTvkDataSet& set = settings.Settings();
    AddWidget(MakeLabel("labelHint", mode == kPrefix
                                         ? QStringLiteral("拥有程控交换机用户，拨打外线请设置，例如：0、9")
                                         : QStringLiteral("请根据地区设置区号，例如：北京010 上海021")));
    QLineEdit* edit = MakeEdit("editValue", ToQ(mode == kPrefix ? set.fcode : set.ccode));
    AddWidget(edit);
    QPushButton* ok = MakeButton("btnOK", QStringLiteral("确定"));
    AddButtons({ok});
    SetDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, [this, &settings, edit, mode] {
        if (mode == kPrefix) {
            settings.StoreOutsidePrefix(edit->text().toStdString());
        } else {
            settings.StoreAreaCode(edit->text().toStdString());
        }
        close();
    });
}

}  // namespace tvk

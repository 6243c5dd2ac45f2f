// Number location lookup: carrier, province and city from the number-location database, and
// the area code where the number's prefix has one.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingQuery::CSettingQuery(CMainWndUI& hub, QWidget* mainWindow)
    : CSettingBaseUI(hub, mainWindow, QStringLiteral("归属地查询"), QStringLiteral("归属地查询"),
                     "CSettingQuery", QSize(400, 230)) {
    QLineEdit* number = MakeEdit("editNumber", QString());
    number->setPlaceholderText(QStringLiteral("请输入号码"));
    QPushButton* query = MakeButton("btnQuery", QStringLiteral("查询"));
    AddRow({number, query});
    SetDefaultButton(query);
    QLabel* result = MakeLabel("labelResult", QString());
    AddWidget(result);
    AddButtons({});

    auto look = [this, number, result] {
        const std::u16string text = NormalisePhone(FromQ(number->text().trimmed()));
        if (text.empty()) {
            result->setText(QStringLiteral("请输入号码"));
            return;
        }
        QString shown = QStringLiteral("归属地：") + ToQ(hub_.Db().Location().Describe(text));
        const std::u16string area = hub_.Db().Location().AreaCode(text.substr(0, 7));
        if (!area.empty())
            shown += QStringLiteral("\n区号：") + ToQ(area);
        result->setText(shown);
    };
    connect(query, &QPushButton::clicked, this, look);
    connect(number, &QLineEdit::returnPressed, this, look);
}

}  // namespace tvk

// Number location lookup: carrier, province and city from the number-location database, and
// the area code where the number's prefix has one.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/number_location_host.h"
#include "ui/qt_text.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingQuery::CSettingQuery(NumberLocationHost& location, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("归属地查询"), QStringLiteral("归属地查询"), "CSettingQuery",
                     QSize(400, 230)) {
    QLineEdit* number = MakeEdit("editNumber", QString());
    number->setPlaceholderText(QStringLiteral("请输入号码"));
    QPushButton* query = MakeButton("btnQuery", QStringLiteral("查询"));
    AddRow({number, query});
    SetDefaultButton(query);
    QLabel* result = MakeLabel("labelResult", QString());
    AddWidget(result);
    AddButtons({});

    auto look = [&location, number, result] {
        result->setText(ToQ(location.DescribeNumber(FromQ(number->text().trimmed()))));
    };
    connect(query, &QPushButton::clicked, this, look);
    connect(number, &QLineEdit::returnPressed, this, look);
}

}  // namespace tvk

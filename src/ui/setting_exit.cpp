// The exit confirmation: its two buttons are told apart by their texts.
#include <QLabel>
#include <QPushButton>

#include "app/desktop_host.h"
#include "ui/setting_dialogs.h"

namespace tvk {

CSettingExit::CSettingExit(DesktopHost& desktop, QWidget* mainWindow)
    : CSettingBaseUI(mainWindow, QStringLiteral("退出程序"), QStringLiteral("退出程序"), "CSettingExit",
                     QSize(360, 200)) {
    QLabel* text = MakeLabel("labelText", QStringLiteral("是否退出Tovrilka拨号器？"));
    text->setAlignment(Qt::AlignCenter);
    AddWidget(text);
    QPushButton* quit = MakeButton("btnExit", QStringLiteral("退出"));
    QPushButton* cancel = MakeButton("btnCancel", QStringLiteral("取消"));
    AddButtons({quit, cancel});
    // Enter presses "退出", not "取消".
    SetDefaultButton(quit);
    // desktop is captured by reference, so the DesktopHost must outlive this dialog. The dialog
    // does not close itself on this path.
    connect(quit, &QPushButton::clicked, this, [&desktop] { desktop.Quit(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace tvk

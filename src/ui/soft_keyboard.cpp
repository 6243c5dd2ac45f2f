/*
 * Builds the dial pad from its skin and wires every push button found in it: the hide key hides
 * the pad and emits `hidden`, and each other key emits `keyPressed` with its value.
 */
#include "ui/soft_keyboard.h"

#include <QPushButton>

#include "ui_dlg_keyboard.h"

namespace tvk {

CSoftKeyboard::CSoftKeyboard(QWidget* mainWindow) : QWidget(mainWindow) {
    Ui::SoftKeyboardSkin ui;
    ui.setupUi(this);
    setWindowTitle(QStringLiteral("键盘"));
    setAttribute(Qt::WA_StyledBackground);
    move(414, 310);
    hide();
    for (QPushButton* key : findChildren<QPushButton*>()) {
        const QString name = key->objectName();
        if (name == QStringLiteral("btnKeyHide")) {
            connect(key, &QPushButton::clicked, this, [this] {
                hide();
                emit hidden();
            });
            continue;
        }
        // The delete key's value is empty; a digit key's value is its digit.
        const QString value = name == QStringLiteral("btnKeyDel") ? QString() : name.mid(6);
        key->setProperty("value", value);
        connect(key, &QPushButton::clicked, this, [this, value] { emit keyPressed(value); });
    }
}

}  // namespace tvk

#pragma once
// CSoftKeyboard: the dial pad "键盘" (skin dlg_keyboard.ui), a child of the main window at
// 414, 310. Each key hands its value to the call-log page: a digit, or "" for the delete key.
#include <QWidget>

namespace tvk {

class CSoftKeyboard : public QWidget {
    Q_OBJECT
  public:
    explicit CSoftKeyboard(QWidget* mainWindow);

  signals:
    void keyPressed(const QString& value);
    void hidden();
};

}  // namespace tvk

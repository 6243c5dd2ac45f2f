#pragma once
// CMessageBox: the one notice box "Tovrilka提醒". The first notice opens it at 250, 150 over the
// main window; later notices only replace its text. It keeps the rules of every dialog
// (ui/dialog_rules.h): Enter or Esc close it. Every notice shown in answer to the user (the
// program has the keyboard, or the user clicked or typed in it a moment ago) takes the keyboard,
// an open box with an older text too; a notice while the user works elsewhere leaves it there.
#include <QWidget>
#include <memory>

namespace Ui {
class MessageBoxSkin;
}

namespace tvk {

class CMessageBox : public QWidget {
    Q_OBJECT
  public:
    explicit CMessageBox(QWidget* mainWindow);
    ~CMessageBox() override;

    void ShowText(const QString& text);
    QString Text() const;

  private:
    std::unique_ptr<Ui::MessageBoxSkin> ui_;
};

}  // namespace tvk

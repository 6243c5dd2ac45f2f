#pragma once
// CMessageBox: the one notice box "Tovrilka提醒". The first notice opens it at 250, 150 over the
// main window; later notices only replace its text. It keeps the rules of every dialog
// (ui/dialog_rules.h): it takes the keyboard only when the program has it, Enter or Esc close it.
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

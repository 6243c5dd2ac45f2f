#pragma once
// CTipDialog: the confirmation dialog (skin dlg_tip.ui) — a title, a question, "ButtonOK" and
// "ButtonCancel". It is modal to the main window, so the list under it cannot change while it
// asks. "ButtonOK" closes it and then runs the action; "ButtonCancel", "btnClosed" and a close
// by the window system only close it. It deletes itself when it closes.
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TipDialogSkin;
}

namespace tvk {

class CTipDialog : public QWidget {
    Q_OBJECT
  public:
    CTipDialog(QWidget* mainWindow, const QString& title, const QString& question,
               std::function<void()> onOk);
    ~CTipDialog() override;

  private:
    std::unique_ptr<Ui::TipDialogSkin> ui_;
    std::function<void()> onOk_;
};

}  // namespace tvk

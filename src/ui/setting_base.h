#pragma once
// CSettingBaseUI: the frame every settings dialog shares (skin dlg_setting.ui): a title bar
// "dlgTitle" with the title text in "labelTitle" and the close button "btnClosed", and
// "contentContainer", which each dialog fills with its own controls. A dialog opens over the
// main window at 250, 150 and is deleted when it closes; it keeps the rules of every dialog of the
// program (ui/dialog_rules.h: focus, Esc, Enter, frame line, owner).
#include <QWidget>
#include <memory>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class SettingBaseSkin;
}

namespace tvk {

class CSettingBaseUI : public QWidget {
    Q_OBJECT
  public:
    ~CSettingBaseUI() override;

  protected:
    CSettingBaseUI(QWidget* mainWindow, const QString& windowTitle, const QString& titleText,
                   const char* objectName, QSize size);

    // Controls of the contents, each named so code and tests find it.
    QLabel* MakeLabel(const char* name, const QString& text);
    QLineEdit* MakeEdit(const char* name, const QString& text);
    QPushButton* MakeButton(const char* name, const QString& text);
    // Placing them: one under the other; a row side by side; buttons centred at the bottom.
    void AddWidget(QWidget* widget);
    void AddRow(std::initializer_list<QWidget*> widgets);
    void AddButtons(std::initializer_list<QPushButton*> buttons);
    // Labelled fields in a grid, so the fields of consecutive rows line up.
    void AddFields(std::initializer_list<std::pair<QLabel*, QWidget*>> rows);
    // The button Enter presses.
    static void SetDefaultButton(QPushButton* button);
    QWidget* Content() const;

  private:
    std::unique_ptr<Ui::SettingBaseSkin> ui_;
    QBoxLayout* layout_;
};

}  // namespace tvk

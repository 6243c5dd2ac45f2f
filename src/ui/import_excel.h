#pragma once
// CImportExcel: the dialog "导入联系人" (skin dlg_import_excel.ui) where the user picks the columns
// of name, number and remark (letters A to Z; the remark may stay empty). "ButtonSave" hands the
// three texts on and closes; "ButtonClosed" and "ButtonCancel" close. Deleted when closed.
#include <QWidget>
#include <memory>

namespace Ui {
class ImportExcelSkin;
}

namespace tvk {

class CImportExcel : public QWidget {
    Q_OBJECT
  public:
    // The combo boxes start at the letters chosen last time.
    CImportExcel(QWidget* mainWindow, const QString& name, const QString& number, const QString& remark);
    ~CImportExcel() override;

  signals:
    void accepted(const QString& name, const QString& number, const QString& remark);

  private:
    std::unique_ptr<Ui::ImportExcelSkin> ui_;
};

}  // namespace tvk

#pragma once
// CImportContacts: the window "导入联系人文件". The user chooses a .vcf, .csv or .xlsx file; for a
// spreadsheet each column shows its heading, its first value and the role the heading suggests,
// which the user may correct; then the dry-run report of what the import would do (new contacts,
// the same contact already in the book, the same number under another name with the user's choice
// of skip, add or update, invalid numbers, people without a number, numbers repeated in the
// file) and its rows; "导入" writes it in one transaction with its progress shown.
//
// Reading, planning and writing all run on the hub's worker (ContactImportHost): the window only
// shows what comes back, so it never stalls, even on 100,000 contacts. A newer file or mapping
// supersedes a plan still being made. Deleted when closed.
#include <QWidget>
#include <memory>

#include "app/contact_import_host.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tvk {

class CImportContacts : public QWidget {
    Q_OBJECT
  public:
    CImportContacts(ContactImportHost& host, const QString& documents, QWidget* mainWindow);
    ~CImportContacts() override;

    // Reads `path` as "选择文件…" does after the chooser.
    void LoadFile(const QString& path);
    // The choice for numbers the book has under another name.
    SameNumberChoice Choice() const;
    // A plan is shown and no import runs: "导入" may be pressed.
    bool Ready() const;
    const ImportPlan* Plan() const { return plan_.get(); }

  signals:
    // The import ended (`ok`: it was written).
    void imported(bool ok);

  private:
    void ShowFile();
    void Replan();
    void ShowPlan();
    void StartImport();
    void SetStatus(const QString& text, bool error);
    ColumnMapping Mapping() const;

    ContactImportHost& host_;
    QString documents_;
    std::shared_ptr<const ContactFile> file_;
    std::shared_ptr<const ImportPlan> plan_;
    bool importing_ = false;
    bool done_ = false;

    QLineEdit* path_;
    QLabel* fileInfo_;
    QTableWidget* mapping_;
    QLabel* report_;
    QListWidget* items_;
    QButtonGroup* choice_;
    QWidget* choiceRow_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* import_;
};

}  // namespace tvk

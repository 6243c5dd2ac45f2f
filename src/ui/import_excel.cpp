/*
 * Builds the column-picking dialog. It fills three combo boxes with the letters A to Z and
 * preselects the letters passed in. On "ButtonSave" it reads the three choices, closes, then emits
 * accepted with them. Cancel and the close button only close, so nothing is emitted, and the
 * window is deleted.
 */
#include "ui/import_excel.h"

#include "ui/dialog_rules.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_import_excel.h"

namespace tvk {

CImportExcel::CImportExcel(QWidget* mainWindow, const QString& name, const QString& number,
                           const QString& remark)
    : QWidget(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::ImportExcelSkin>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CImportExcel"));
    setWindowTitle(QStringLiteral("导入联系人"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(420, 330);
    SetButtonImage(ui_->ButtonClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);

    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QChar(c));
    ui_->ComboName->addItems(letters);
    ui_->ComboNumber->addItems(letters);
    // The remark list starts with an empty entry so that "no remark column" is a choice, and an
    // empty `remark` selects it.
    ui_->ComboRemark->addItem(QString());
    ui_->ComboRemark->addItems(letters);
    // Empty saved letters fall back to A for the name and B for the number.
    ui_->ComboName->setCurrentText(name.isEmpty() ? QStringLiteral("A") : name);
    ui_->ComboNumber->setCurrentText(number.isEmpty() ? QStringLiteral("B") : number);
    ui_->ComboRemark->setCurrentText(remark);

    ui_->ButtonSave->setDefault(true);
    connect(ui_->ButtonSave, &QPushButton::clicked, this, [this] {
        // The choices are copied into locals before close(), and accepted is emitted after it, so
        // receivers see the dialog already closed.
        const QString n = ui_->ComboName->currentText(), p = ui_->ComboNumber->currentText(),
                      r = ui_->ComboRemark->currentText();
        close();
        emit accepted(n, p, r);
    });
    connect(ui_->ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->ButtonClosed, &QPushButton::clicked, this, &QWidget::close);
    // Placed at a fixed offset of 240, 130 from the main window's top-left corner, not centred.
    move(mainWindow->geometry().topLeft() + QPoint(240, 130));
    ApplyDialogRules(this);
}

CImportExcel::~CImportExcel() = default;

}  // namespace tvk

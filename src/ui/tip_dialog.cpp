#include "ui/tip_dialog.h"

#include "ui/dialog_rules.h"
#include "ui/qt_text.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_tip.h"

namespace tvk {

CTipDialog::CTipDialog(QWidget* mainWindow, const QString& title, const QString& question,
                       std::function<void()> onOk)
    : QWidget(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::TipDialogSkin>()),
      onOk_(std::move(onOk)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("CTipDialog"));
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setFixedSize(size());
    ui_->labelTitle->setText(title);
    ui_->labelText->setText(question);
    ui_->labelText->setToolTip(PlainToolTip(question));  // a long name is cut in the label, never in the tip
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);
    connect(ui_->ButtonOK, &QPushButton::clicked, this, [this] {
        // Closed first: what the action reloads is not hidden behind the dialog.
        std::function<void()> action = std::move(onOk_);
        close();
        if (action)
            action();
    });
    connect(ui_->ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QWidget::close);
    // Enter agrees, Esc cancels (the rules of every dialog).
    ui_->ButtonOK->setDefault(true);
    if (mainWindow)
        move(mainWindow->geometry().center() - rect().center());
    ApplyDialogRules(this);
}

CTipDialog::~CTipDialog() = default;

}  // namespace tvk

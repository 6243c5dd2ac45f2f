/*
 * Builds the shared dialog frame from the designer skin. It gives subclasses factories that parent
 * controls to the content area, and helpers that stack those controls in one vertical layout. The
 * constructor places the title bar, close button and content area by hand from the fixed size, so
 * a subclass only picks the size and adds controls top to bottom. Controls from the Make functions
 * are owned by the content widget through Qt parenting; the layouts only place them.
 */
#include "ui/setting_base.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog_rules.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui_dlg_setting.h"

namespace tvk {

CSettingBaseUI::CSettingBaseUI(QWidget* mainWindow, const QString& windowTitle, const QString& titleText,
                               const char* objectName, QSize size)
    : QWidget(mainWindow, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::SettingBaseSkin>()) {
    ui_->setupUi(this);
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(windowTitle);
    // Closing deletes the widget, so any stored pointer to it dangles after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui_->labelTitle->setText(titleText);
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnDlgClosedNomal.png"));
    MakeDraggable(ui_->dlgTitle);
    connect(ui_->btnClosed, &QPushButton::clicked, this, &QWidget::close);

    // The size is fixed because the geometry below is computed once from it and never follows a
    // resize.
    setFixedSize(size);
    // The title bar is 40 px high across the full width and the close button sits 40 px from the
    // right edge. The content fills the rest: for 360x200 it is 360x160 at y 40.
    ui_->dlgTitle->setGeometry(0, 0, size.width(), 40);
    ui_->btnClosed->move(size.width() - 40, 4);
    ui_->contentContainer->setGeometry(0, 40, size.width(), size.height() - 40);
    // Parented to the content container, so it becomes that widget's layout; every Add function
    // appends to it.
    layout_ = new QVBoxLayout(ui_->contentContainer);
    layout_->setContentsMargins(24, 16, 24, 16);
    layout_->setSpacing(10);
    // The dialog is placed at an offset from the main window's top-left corner, not centred.
    move(mainWindow->geometry().topLeft() + QPoint(250, 150));
    ApplyDialogRules(this);
}

CSettingBaseUI::~CSettingBaseUI() = default;

QWidget* CSettingBaseUI::Content() const {
    return ui_->contentContainer;
}

QLabel* CSettingBaseUI::MakeLabel(const char* name, const QString& text) {
    auto* label = new QLabel(text, Content());
    label->setObjectName(QString::fromLatin1(name));
    // Word wrap is on by default; AddFields turns it off for its labels so they stay on one line
    // beside their fields.
    label->setWordWrap(true);
    return label;
}

QLineEdit* CSettingBaseUI::MakeEdit(const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, Content());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumHeight(32);
    return edit;
}

QPushButton* CSettingBaseUI::MakeButton(const char* name, const QString& text) {
    auto* button = new QPushButton(text, Content());
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(96, 34);
    return button;
}

void CSettingBaseUI::AddWidget(QWidget* widget) {
    layout_->addWidget(widget);
}

void CSettingBaseUI::AddRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* w : widgets)
        row->addWidget(w);
    layout_->addLayout(row);
}

void CSettingBaseUI::AddButtons(std::initializer_list<QPushButton*> buttons) {
    // The stretch above pushes the button row to the bottom, and stretches on both sides centre
    // it. Anything added afterwards lands below the buttons.
    layout_->addStretch();
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addStretch();
    layout_->addLayout(row);
}

void CSettingBaseUI::AddFields(std::initializer_list<std::pair<QLabel*, QWidget*>> rows) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int row = 0;
    // Each pair becomes one grid row, in the given order, with the label in column 0 and the field
    // in column 1.
    for (const auto& [label, field] : rows) {
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // Only the field column stretches, so the labels keep their natural width and every row's
    // field starts at the same x.
    grid->setColumnStretch(1, 1);
    layout_->addLayout(grid);
}

void CSettingBaseUI::SetDefaultButton(QPushButton* button) {
    // This only sets the flag on the given button; nothing here clears it on others.
    button->setDefault(true);
}

}  // namespace tvk

/*
 * Gives the frameless skin windows their shared frame. DressDialog sets the window kind,
 * delete-on-close, title, icon and a fixed size, wires the skin's title bar, close and minimise
 * buttons, and then applies the common dialog rules. GiveOwner reparents a dialog later, and
 * CentreOver places a window.
 */
#include "ui/dialog_frame.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "ui/dialog_rules.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"

namespace tvk {

void DressDialog(QWidget* dialog, const QString& title, QPushButton* defaultButton) {
    // A parent makes it a dialog of that window. The skin draws its own title bar, so the system
    // frame is dropped.
    dialog->setWindowFlags((dialog->parentWidget() ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    // The size is fixed to the size the window has at this call.
    dialog->setFixedSize(dialog->size());
    if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("labelTitle")))
        label->setText(title);
    MakeDraggable(dialog->findChild<QWidget*>(QStringLiteral("dlgTitle")));
    if (auto* close = dialog->findChild<QAbstractButton*>(QStringLiteral("btnClosed"))) {
        SetButtonImage(close, QStringLiteral("btnDlgClosedNomal.png"));
        QObject::connect(close, &QAbstractButton::clicked, dialog, &QWidget::close);
    }
    if (auto* min = dialog->findChild<QAbstractButton*>(QStringLiteral("btnMin"))) {
        SetButtonImage(min, QStringLiteral("btnMin.png"));
        QObject::connect(min, &QAbstractButton::clicked, dialog, &QWidget::showMinimized);
    }
    if (defaultButton)
        defaultButton->setDefault(true);
    // Applied last, once the title and buttons are set up.
    ApplyDialogRules(dialog);
}

void GiveOwner(QWidget* dialog, QWidget* owner) {
    if (owner && dialog->parentWidget() != owner)
        dialog->setParent(owner, Qt::Dialog | Qt::FramelessWindowHint);
}

void CentreOver(QWidget* window, const QWidget* over) {
    QRect area;
    // A hidden or absent window gives way to the primary screen's free area. With no screen the
    // window is not moved.
    if (over && over->isVisible()) {
        area = over->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // With an area centred on (960,540) and a 400x300 window, the window moves to (760,390).
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

}  // namespace tvk

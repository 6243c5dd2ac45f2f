#pragma once
// The frame the SMS, template and note windows share: their skins draw a title bar "dlgTitle"
// with the title in "labelTitle", "btnClosed" and, where the skin has it, "btnMin". A window
// dressed here is moved by its title bar, deleted when it closes, and follows the rules of every
// dialog (dialog_rules.h): `defaultButton` is what Enter presses. A window with a parent is that
// window's dialog; one without is a window of its own until it is given an owner.
class QPushButton;
class QString;
class QWidget;

namespace tvk {

void DressDialog(QWidget* dialog, const QString& title, QPushButton* defaultButton);
// Makes the main window (or another window) the dialog's owner: it stays above it.
void GiveOwner(QWidget* dialog, QWidget* owner);

// Moves a window so that its centre is the centre of `over` (or of the screen without one).
void CentreOver(QWidget* window, const QWidget* over);

}  // namespace tvk

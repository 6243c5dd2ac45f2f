#pragma once
// The frame the SMS, template and note windows share: their skins draw a title bar "dlgTitle"
// with the title in "labelTitle", "btnClosed" and, where the skin has it, "btnMin". A window
// dressed here is a top-level window of its own (it stays when the main window goes to the
// tray), is moved by its title bar and deleted when it closes.
class QString;
class QWidget;

namespace tvk {

void DressDialog(QWidget* dialog, const QString& title);

// Moves a window so that its centre is the centre of `over` (or of the screen without one).
void CentreOver(QWidget* window, const QWidget* over);

}  // namespace tvk

#pragma once
// What every dialog of the desktop program does, kept in one place so a new dialog gets all of
// it with one call in its constructor: ApplyDialogRules(this). CSettingBaseUI makes the call for
// every settings dialog; a dialog built on QWidget or QDialog directly makes it itself, after its
// controls exist.
//
//  - It belongs to the main window: it is a child window of its owner (given as its parent), so
//    it stays above it and has no taskbar entry of its own.
//  - Opened while the program has the keyboard (the user clicked something of ours), it takes the
//    keyboard with the focus on its first field, or on its default button when it has no field.
//    Opened while the user works in another program (a notice from the box), it leaves the
//    keyboard where it is.
//  - Esc closes it. Enter presses the button that has the focus, else its default button
//    (QPushButton::setDefault). A field that acts on Enter itself (a search field connected to
//    returnPressed) keeps its Enter. A QDialog keeps Qt's own Esc and Enter handling.
//  - The skins draw no window frame, so a line around the dialog separates it from the window
//    behind it, drawn above its controls.
class QPushButton;
class QWidget;

namespace tvk {

void ApplyDialogRules(QWidget* dialog);

// The button Enter presses in `dialog` when no button has the focus, or null.
QPushButton* DefaultButton(QWidget* dialog);

}  // namespace tvk

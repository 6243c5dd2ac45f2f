#pragma once
// The application-wide set-up of the desktop program: names (the desktop file and the window
// class follow them), icon, style sheet, and staying alive in the tray when windows close.
class QApplication;

namespace tvk {

void PrepareApplication(QApplication& app);

}  // namespace tvk

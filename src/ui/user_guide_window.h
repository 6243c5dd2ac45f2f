#pragma once
// CUserGuide: the user guide installed with the program (user-guide.md, Markdown), shown in a
// window of its own when "帮助" has no web page set. One window at most: asking again brings the
// open one to the front. A guide that cannot be read is a notice that names the file.
class QWidget;

namespace tvk {

class DesktopHost;

// The window belongs to `owner` (closes with it) but is a window of its own, so it stays open
// while the main window hides in the tray.
void ShowUserGuide(DesktopHost& desktop, QWidget* owner);

}  // namespace tvk

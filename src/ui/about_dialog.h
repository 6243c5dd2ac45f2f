#pragma once
// CAboutDialog: "关于" when no about page is set: the program's version and licence, and the
// libraries and reference data it uses with their licences (app/about_info.h). One at most.
class QWidget;

namespace tvk {

class DesktopHost;

void ShowAboutDialog(DesktopHost& desktop, QWidget* owner);

}  // namespace tvk

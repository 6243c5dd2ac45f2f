#pragma once
// The maker's web pages (help, product, about, firmware download) open in the browser. Their
// addresses are settings in the INI file's [web] section. Without one, help shows the installed
// user guide and about shows the about dialog; the other pages say in a notice that their
// address is not set, instead of opening nothing.
class QWidget;

namespace tvk {

class DesktopHost;

enum class WebPage { kHelp, kProduct, kAbout, kFirmware };

// `owner` is the window the guide and the about dialog belong to (they close with it).
void OpenWebPage(DesktopHost& desktop, WebPage page, QWidget* owner = nullptr);

}  // namespace tvk

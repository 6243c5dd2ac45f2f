#pragma once
// The maker's web pages (help, product, about, firmware download) open in the browser. Their
// addresses are settings in the INI file's [web] section; a page whose address is not set says
// so in a notice instead of opening nothing.
namespace tvk {

class CMainWndUI;

enum class WebPage { kHelp, kProduct, kAbout, kFirmware };

void OpenWebPage(CMainWndUI& hub, WebPage page);

}  // namespace tvk

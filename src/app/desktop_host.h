#pragma once
// What the main window, its menu, the tray icon and the program's own windows (the exit dialog,
// the web pages, the user guide, the about dialog, the file choosers) ask of the program as a
// whole. UI thread only.
#include <string>

#include "app/notice_host.h"

namespace tvk {

class DesktopHost : public NoticeHost {
  public:
    // "ButtonLinkDevice": the boxes are looked for again.
    virtual void RescanBoxes() = 0;
    // The exit dialog's "退出" and the tray menu's "退出": the program ends.
    virtual void Quit() = 0;
    // The address of one of the maker's web pages, as the INI file's [web] section has it under
    // `key` (help, product, about, firmware); "" when it is not set.
    virtual std::u16string WebPageAddress(const std::u16string& key) const = 0;
    // The user guide installed with the program; "" when the installation has none.
    virtual std::string UserGuidePath() const = 0;
    // Where the file choosers open: the documents folder, which holds the program's own folder.
    virtual std::string DocumentsFolder() const = 0;
};

}  // namespace tvk

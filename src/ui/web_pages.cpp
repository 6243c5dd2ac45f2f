/*
 * Maps each web page to its settings key and shown name, then asks the host for the address. An
 * http or https address opens in the browser. Otherwise help and about fall back to the program's
 * own windows, and the other pages give a notice.
 */
#include "ui/web_pages.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/desktop_host.h"
#include "ui/about_dialog.h"
#include "ui/qt_text.h"
#include "ui/user_guide_window.h"

namespace tvk {
namespace {

struct PageInfo {
    const char16_t* key;
    const char16_t* name;
};

PageInfo Info(WebPage page) {
    switch (page) {
        case WebPage::kHelp:
            return {u"help", u"帮助"};
        case WebPage::kProduct:
            return {u"product", u"产品"};
        case WebPage::kAbout:
            return {u"about", u"关于我们"};
        case WebPage::kFirmware:
            return {u"firmware", u"固件下载"};
    }
    // Reached only by a value outside the enum, which is treated as help.
    return {u"help", u"帮助"};
}

}  // namespace

void OpenWebPage(DesktopHost& desktop, WebPage page, QWidget* owner) {
    const PageInfo info = Info(page);
    // An empty or malformed setting parses as invalid, and a valid address with another scheme is
    // not taken as a web page either.
    const QUrl url(ToQ(desktop.WebPageAddress(info.key)).trimmed(), QUrl::StrictMode);
    const bool web =
        url.isValid() && (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"));
    // Without a page of their own, help shows the installed guide and about shows the program's.
    if (!web && page == WebPage::kHelp) {
        ShowUserGuide(desktop, owner);
    } else if (!web && page == WebPage::kAbout) {
        ShowAboutDialog(desktop, owner);
    } else if (!web) {
        desktop.Notice(std::u16string(info.name) + u"页面的地址尚未设置（TovrilkaDialer.ini 的 [web] " +
                       info.key + u"）");
    } else if (!QDesktopServices::openUrl(url)) {
        desktop.Notice(u"无法打开浏览器：" + FromQ(url.toString()));
    }
}

}  // namespace tvk

#include "ui/web_pages.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/main_window.h"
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
    return {u"help", u"帮助"};
}

}  // namespace

void OpenWebPage(CMainWndUI& hub, WebPage page, QWidget* owner) {
    const PageInfo info = Info(page);
    const QUrl url(ToQ(hub.Ini().GetValue(u"web", info.key)).trimmed(), QUrl::StrictMode);
    const bool web =
        url.isValid() && (url.scheme() == QStringLiteral("https") || url.scheme() == QStringLiteral("http"));
    // Without a page of their own, help shows the installed guide and about shows the program's.
    if (!web && page == WebPage::kHelp) {
        ShowUserGuide(hub, owner);
    } else if (!web && page == WebPage::kAbout) {
        ShowAboutDialog(hub, owner);
    } else if (!web) {
        hub.Notice(std::u16string(info.name) + u"页面的地址尚未设置（TovrilkaDialer.ini 的 [web] " +
                   info.key + u"）");
    } else if (!QDesktopServices::openUrl(url)) {
        hub.Notice(u"无法打开浏览器：" + FromQ(url.toString()));
    }
}

}  // namespace tvk

/*
 * Connects the system clipboard to the hub's QuickCallHost and shows a single reused CTopCall
 * window at the mouse pointer for each number the host hands back or a tel link yields. The window
 * is created lazily on the first Show and held through a QPointer, so a window deleted elsewhere
 * is rebuilt on the next Show and the destructor deletes only one that still exists.
 */
#include "ui/quick_call.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

#include "app/quick_call_host.h"
#include "common/log.h"
#include "common/text.h"
#include "ui/qt_text.h"
#include "ui/tel_uri.h"
#include "ui/top_call.h"

namespace tvk {

QuickCall::QuickCall(QuickCallHost& host, TvkDialer& mainWindow, std::function<bool()> locked)
    : host_(host), mainWindow_(mainWindow), locked_(std::move(locked)) {
    // Using this as the context object ends the connection when the QuickCall is destroyed.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &QuickCall::OnClipboardChanged);
}

QuickCall::~QuickCall() {
    delete window_.data();
}

CTopCall* QuickCall::Window() const {
    return window_;
}

void QuickCall::OnClipboardChanged() {
    // The lock is checked before the host is asked, so the host never sees clipboard text while
    // the program is locked.
    if (locked_())
        return;
    const auto number =
        host_.OnClipboardText(FromQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard)));
    // An empty answer means capture is off or the text is no number.
    if (number)
        Show(ToQ(*number));
}

void QuickCall::Show(const QString& number) {
    if (!window_)
        window_ = new CTopCall(host_, mainWindow_);
    window_->ShowAt(QCursor::pos(), number);
}

bool QuickCall::OpenLink(const QString& uri) {
    // The link is passed on as UTF-8 bytes.
    const auto number = NumberOfTelUri(uri.toStdString());
    if (!number) {
        spdlog::warn("Link {} carries no telephone number", uri.toStdString());
        return false;
    }
    spdlog::info("Link {}: quick call for {}", uri.toStdString(), U8(*number));
    Show(ToQ(*number));
    return true;
}

}  // namespace tvk

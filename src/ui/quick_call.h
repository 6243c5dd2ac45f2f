#pragma once
// Screen-word capture: every change of the clipboard goes to the hub, which answers with a
// number when capture is on and the text is a telephone number; the quick-call window then
// comes up at the mouse pointer. tel: and callto: links open the same window. While the program
// is locked, a copied number brings up nothing: it is not a request to call it later.
#include <QObject>
#include <QPointer>
#include <functional>

namespace tvk {

class CTopCall;
class QuickCallHost;
class TvkDialer;

class QuickCall : public QObject {
    Q_OBJECT
  public:
    // `locked` tells whether the lock screen is shown.
    QuickCall(QuickCallHost& host, TvkDialer& mainWindow, std::function<bool()> locked);
    ~QuickCall() override;

    // Shows the quick-call window at the pointer (reusing the open one).
    void Show(const QString& number);
    // A tel: or callto: link; false (and a log line) when it carries no usable number.
    bool OpenLink(const QString& uri);
    CTopCall* Window() const;

  private:
    void OnClipboardChanged();

    QuickCallHost& host_;
    TvkDialer& mainWindow_;
    std::function<bool()> locked_;
    QPointer<CTopCall> window_;
};

}  // namespace tvk

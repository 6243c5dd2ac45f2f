#pragma once
// Screen-word capture: every change of the clipboard goes to the hub, which answers with a
// number when capture is on and the text is a telephone number; the quick-call window then
// comes up at the mouse pointer. tel: and callto: links open the same window.
#include <QObject>
#include <QPointer>

namespace tvk {

class CTopCall;
class QuickCallHost;
class TvkDialer;

class QuickCall : public QObject {
    Q_OBJECT
  public:
    QuickCall(QuickCallHost& host, TvkDialer& mainWindow);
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
    QPointer<CTopCall> window_;
};

}  // namespace tvk

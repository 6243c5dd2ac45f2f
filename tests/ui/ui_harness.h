#pragma once
// The real desktop program in a test: a hub (CMainWndUI) on the Qt loop, drawn by the Qt shell,
// in a private documents folder, with boxes that stand in for the hardware (support/wire_box.h).
// Frames from a box reach the hub the way a reader thread hands them: from another thread,
// waiting until the UI thread handled them, while the test keeps the Qt loop turning.
#include <QApplication>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/hub.h"
#include "support/wire_box.h"
#include "ui/qt_message_loop.h"
#include "ui/qt_shell.h"
#include "ui/tvk_dialer.h"

namespace tvk::test {

// The process set-up of a UI test program, made before the QApplication: the offscreen
// platform (unless the caller chose another), a private HOME, documents and runtime folder that
// go away at the end, and silent playback without a sound device.
class UiTestEnvironment {
  public:
    UiTestEnvironment();
    ~UiTestEnvironment();
    UiTestEnvironment(const UiTestEnvironment&) = delete;
    UiTestEnvironment& operator=(const UiTestEnvironment&) = delete;
    static const std::string& Root();
};

class UiHarness {
  public:
    // `setupSql` runs on the user database before the hub opens it (accounts stored earlier...).
    explicit UiHarness(const std::vector<std::string>& setupSql = {});
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    // Builds the windows, shows the main window and initialises the hub, as the program does.
    void Start();

    CMainWndUI& Hub() { return *hub_; }
    QtShell& Shell() { return shell_; }
    QtMessageLoop& Loop() { return loop_; }
    TvkDialer& Window() { return *shell_.MainWindow(); }
    const std::string& Documents() const { return docs_; }
    // The installed user guide the hub knows of (a copy of docs/user-guide.md).
    const std::string& UserGuide() const { return userGuide_; }

    std::shared_ptr<WireBox> Plug(std::u16string key, int status = 0, int kind = 1);
    // A box ready for a test: plugged in, its area code stored through the box's echo when one is
    // given, and whatever it was sent so far cleared.
    std::shared_ptr<WireBox> PlugReady(int status = 0, int kind = 1, const std::string& areaCode = "");
    void Unplug(const std::shared_ptr<WireBox>& box);
    void Deliver(const BoxPtr& box, int code, Bytes data);
    void Receive(const BoxPtr& box, Bytes frame) { Deliver(box, DeviceMessage::kFrame, std::move(frame)); }
    // Turns the Qt loop until pred holds (false after the timeout).
    static bool WaitFor(const std::function<bool()>& pred, int ms = 10000);
    // Waits until the box got `count` frames; returns them.
    std::vector<Bytes> WaitFrames(const std::shared_ptr<WireBox>& box, size_t count);
    // One value from the user database.
    std::string Scalar(const std::string& sql) const;

    // A control of the main window by its name.
    template <class T = QWidget>
    T* Child(const char* name) {
        return Window().findChild<T*>(QString::fromLatin1(name));
    }
    // Windows of the program by object name (shown ones only with `visibleOnly`).
    static QList<QWidget*> Windows(const QString& objectName, bool visibleOnly = true);
    static QWidget* TopWindow(const QString& objectName) {
        const auto found = Windows(objectName);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The notice box's text ("" when no notice is shown).
    QString NoticeText();

  private:
    std::string dir_, docs_, install_, userGuide_;
    QtMessageLoop loop_;
    QtShell shell_;
    ListDiscovery* discovery_ = nullptr;
    std::unique_ptr<CMainWndUI> hub_;
};

// Catches the web pages the program would open in the browser (QDesktopServices) while it lives.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    UrlCatcher();
    ~UrlCatcher() override;
    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls << url; }
};

// Types a text into a line or text field: Latin-1 as key clicks, other text (Chinese) as an input
// method commits it, since Qt Test's key clicks know only Latin-1.
void TypeInto(QWidget* field, const QString& text);

// A frame of the box: caller ID on the fixed line (0x30) with the number's digits.
Bytes FixedCallerFrame(const std::string& digits);
// A short frame A5 <code> 04 55.
Bytes ShortFrame(uint8_t code);

}  // namespace tvk::test

// main() of a UI test program: the environment, the QApplication as the program prepares it,
// then the test object.
#define TVK_UI_TEST_MAIN(TestClass)               \
    int main(int argc, char** argv) {             \
        tvk::test::UiTestEnvironment environment; \
        QApplication app(argc, argv);             \
        tvk::test::PrepareTestApplication(app);   \
        TestClass test;                           \
        return QTest::qExec(&test, argc, argv);   \
    }

namespace tvk::test {
void PrepareTestApplication(QApplication& app);
}

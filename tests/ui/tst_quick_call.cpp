// Screen-word capture and the quick-call window "快捷拨号": copied texts that are numbers, the
// window at the pointer, its buttons, losing activation, and tel:/callto: links.
#include <QAbstractButton>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "ui/quick_call.h"
#include "ui/sms_new.h"
#include "ui/tel_uri.h"
#include "ui/top_call.h"
#include "ui_harness.h"

namespace tvk::test {

// Exercises the quick-call window through a fresh UiHarness for each test, started in init and
// destroyed in cleanup. Most tests copy text to the system clipboard, which the shell watches, and
// then check whether the CTopCall window came up and which number it holds. WarmUp makes one copy
// that is not a number first, so the tested copy is never the first clipboard change since start.
// Button presses go through Press, which clicks a button by object name and then flushes deferred
// deletes before the next check. The link tests parse tel: and callto: URIs directly with
// NumberOfTelUri and also open them through the shell.
class QuickCallTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    static void Copy(const QString& text) { QGuiApplication::clipboard()->setText(text); }
    // This can be null before any quick-call window exists, which is why Shown checks it before
    // calling isVisible.
    CTopCall* Window() { return h_->Shell().Quick()->Window(); }
    bool Shown() { return Window() && Window()->isVisible(); }
    // A copy that is not a number: it shows nothing (and leaves the clipboard changed once).
    void WarmUp() {
        Copy(QStringLiteral("warm-up"));
        QVERIFY(!Shown());
    }
    void Press(const char* button) {
        QVERIFY(Window());
        QTest::mouseClick(Window()->findChild<QAbstractButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        // Delivering pending deferred deletes at once lets any object scheduled for deletion by
        // the click be destroyed before the caller looks at the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Plugs in a box through the harness with the given status and returns it, so WaitFrames can
    // read the frames written to that box.
    std::shared_ptr<WireBox> ConfiguredBox(int status) { return h_->PlugReady(status, 1, "010"); }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    void copiedTexts_data() {
        QTest::addColumn<QString>("copied");
        // An empty number means the copy must not show the window.
        QTest::addColumn<QString>("number");  // "" when no window may come
        // Digits are kept and separators are dropped, so "010-6234 5678" becomes "01062345678". A
        // leading + is dropped but the digits after it stay.
        QTest::newRow("hyphen and blank") << "010-6234 5678"
                                          << "01062345678";
        QTest::newRow("country code kept") << "+86 138 0013 8000"
                                           << "8613800138000";
        // An em dash and a CRLF also count as separators.
        QTest::newRow("em dash and line break")
            << QString::fromUtf8("138\u20140013\r\n8000") << "13800138000";
        // Any other character, such as letters or this colon, rejects the whole text. So does a
        // digit count outside 3 to 15, as the two-digit and sixteen-digit rows show.
        QTest::newRow("word and colon") << QString::fromUtf8("电话:123") << "";
        QTest::newRow("two digits") << "12"
                                    << "";
        QTest::newRow("three digits") << "123"
                                      << "123";
        QTest::newRow("fifteen digits") << "123456789012345"
                                        << "123456789012345";
        QTest::newRow("sixteen digits") << "1234567890123456"
                                        << "";
        QTest::newRow("letters") << "1a23"
                                 << "";
    }
    void copiedTexts() {
        QFETCH(QString, copied);
        QFETCH(QString, number);
        WarmUp();
        Copy(copied);
        QCOMPARE(Shown(), !number.isEmpty());
        if (!number.isEmpty())
            QCOMPARE(Window()->Number(), number);
    }

    // Watching the clipboard produces no change of its own: the user's first copy counts.
    void firstCopyAfterTheStartOpensTheQuickCall() {
        // There is no WarmUp here, which shows that the very first copy after Start already opens
        // the window.
        Copy(QStringLiteral("010-6234 5678"));
        QVERIFY(Shown());
        QCOMPARE(Window()->Number(), QStringLiteral("01062345678"));
    }

    void nothingWhileCaptureIsOff() {
        WarmUp();
        // Turning capture off must succeed, and after that a number copy opens nothing.
        QVERIFY(h_->Hub().ToggleShortcut());
        Copy(QStringLiteral("13800138000"));
        QVERIFY(!Shown());
    }

    void windowComesUpAtThePointerOnTopAndActive() {
        WarmUp();
        QCursor::setPos(200, 300);
        Copy(QStringLiteral("13800138000"));
        QVERIFY(Shown());
        CTopCall* w = Window();
        QCOMPARE(w->windowTitle(), QStringLiteral("快捷拨号"));
        // The window's top-left corner sits exactly at the pointer position set just before the
        // copy.
        QCOMPARE(w->pos(), QCursor::pos());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // A second number reuses the window.
        Copy(QStringLiteral("10086"));
        // The same CTopCall object is refilled with the new number, and only one window of that
        // class exists.
        QCOMPARE(Window(), w);
        QCOMPARE(w->Number(), QStringLiteral("10086"));
        QCOMPARE(UiHarness::Windows(QStringLiteral("CTopCall")).size(), 1);
    }

    void closesWhenItLosesActivation() {
        WarmUp();
        Copy(QStringLiteral("13800138000"));
        QVERIFY(QTest::qWaitForWindowActive(Window()));
        // Activating the main window takes activation from the quick-call window, which must then
        // hide. WaitFor turns the event loop until it does.
        h_->Window().activateWindow();
        QVERIFY(h_->WaitFor([&] { return !Shown(); }));
    }

    void closeButtonCloses() {
        WarmUp();
        Copy(QStringLiteral("13800138000"));
        Press("ButtonClose");
        QVERIFY(!Shown());
    }

    void fixedLineButtonShowsTheMainWindowAndDials() {
        auto box = ConfiguredBox(0);
        WarmUp();
        // The main window is hidden first, so the test can show that the fixed-line button brings
        // it back.
        h_->Window().hide();
        Copy(QStringLiteral("6234-5678"));
        Press("ButtonTel");
        QVERIFY(!Shown());
        QVERIFY(h_->Window().isVisible());
        // The first frame written to the box is compared byte for byte, and the dialed digits
        // appear in it as ASCII.
        QCOMPARE(h_->WaitFrames(box, 1)[0],
                 (Bytes{0xA5, 0xFF, 0x0D, 0x30, '6', '2', '3', '4', '5', '6', '7', '8', 0x55}));
        QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallOutUI"));
        QVERIFY(call);
        QCOMPARE(call->windowTitle(), QStringLiteral("拨打电话"));
        // The call window shows the copied number with its hyphen removed.
        QCOMPARE(call->findChild<QLabel*>("labelMobile")->text(), QStringLiteral("62345678"));
    }

    void phoneButtonDialsTheEditedNumberWithoutTheMainWindow() {
        auto box = ConfiguredBox(4);  // a phone is linked to the box
        WarmUp();
        h_->Window().hide();
        Copy(QStringLiteral("13800138000"));
        // The copied number is cleared and other digits are typed, so the test shows that the
        // button dials the edit's contents.
        auto* edit = Window()->findChild<QLineEdit*>("EditPhone");
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("10086"));
        Press("ButtonMobile");
        // Unlike the fixed-line button, the phone button leaves the main window hidden.
        QVERIFY(!h_->Window().isVisible());
        QCOMPARE(h_->WaitFrames(box, 1)[0], (Bytes{0xA5, 0xF1, 0x09, '1', '0', '0', '8', '6', 0x55}));
        QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallOutUI"));
        QVERIFY(call);
        QCOMPARE(call->findChild<QLabel*>("labelMobile")->text(), QStringLiteral("10086"));
    }

    // No box is plugged in here, so pressing a dial button only raises the notice.
    void dialWithoutABoxSaysSo() {
        WarmUp();
        Copy(QStringLiteral("13800138000"));
        Press("ButtonMobile");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先连接设备后再拨打电话。"));
    }

    void smsButtonOpensANewMessageToTheNumber() {
        WarmUp();
        Copy(QStringLiteral("13800138000"));
        // One key press appends 9, so the new message goes to the edited "138001380009" rather
        // than the copied number.
        QTest::keyClick(Window()->findChild<QLineEdit*>("EditPhone"), Qt::Key_9);  // edited first
        Press("ButtonSMS");
        QVERIFY(!Shown());
        auto* sms = qobject_cast<CSmsNew*>(UiHarness::TopWindow(QStringLiteral("CSmsNew")));
        QVERIFY(sms);
        QCOMPARE(sms->windowTitle(), QStringLiteral("新建短信"));
        // The new-message window opens at the fixed position 50,50.
        QCOMPARE(sms->pos(), QPoint(50, 50));
        QCOMPARE(sms->Tiles(), (std::vector<SmsRecipient>{{u"", u"138001380009"}}));
    }

    void linkNumbers_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("number");
        // Links follow the same digit rules as copies, with these differences: the scheme matches
        // in any case, and a +86 prefix is dropped, unlike in copies. Also, the // after callto:
        // is skipped, %20 escapes decode to separators, and everything from ; onward is ignored.
        QTest::newRow("tel") << "tel:010-62345678"
                             << "01062345678";
        QTest::newRow("upper-case scheme, country code") << "TEL:+86-138-0013-8000"
                                                         << "13800138000";
        QTest::newRow("callto with slashes") << "callto://13800138000"
                                             << "13800138000";
        QTest::newRow("escaped blanks and a parameter") << "tel:010%206234%205678;ext=12"
                                                        << "01062345678";
        QTest::newRow("visual separators") << "tel:(010)6234.5678"
                                           << "01062345678";
        // Too few digits, letters, a malformed or cut-off % escape, and any other scheme all give
        // no number.
        QTest::newRow("too short") << "tel:12"
                                   << "";
        QTest::newRow("letters") << "tel:abc"
                                 << "";
        QTest::newRow("bad escape") << "tel:010%zz"
                                    << "";
        QTest::newRow("cut escape") << "tel:010%2"
                                    << "";
        QTest::newRow("another scheme") << "mailto:13800138000"
                                        << "";
    }
    void linkNumbers() {
        QFETCH(QString, link);
        QFETCH(QString, number);
        // An empty optional means the link was rejected. It is mapped to an empty QString so it
        // can be compared with the column.
        const auto found = NumberOfTelUri(link.toStdString());
        QCOMPARE(found ? QString::fromStdU16String(*found) : QString(), number);
        // A link opens the window whether or not screen-word capture is on.
        QVERIFY(h_->Hub().ToggleShortcut());
        // Opening the link through the shell checks the whole path, from the link to the window,
        // not only the parser.
        h_->Shell().OpenLink(link);
        QCOMPARE(Shown(), !number.isEmpty());
        if (!number.isEmpty())
            QCOMPARE(Window()->Number(), number);
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::QuickCallTest)
#include "tst_quick_call.moc"

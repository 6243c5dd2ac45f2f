// The call windows as windows: an incoming call from the box opens "固话来电" with the caller's
// name, number and location, the box's hang-up closes it; its buttons and close box talk to the
// box; the remarks panel; the outgoing window "拨打电话" with its timer.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWindow>

#include "ui_harness.h"

namespace tvk::test {

class CallWindowsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;
    std::shared_ptr<WireBox> box_;

    QWidget* Incoming() { return UiHarness::TopWindow(QStringLiteral("CCallInUI")); }
    static QString Text(QWidget* w, const char* label) {
        return w->findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    static void Click(QWidget* w, const char* button) {
        QTest::mouseClick(w->findChild<QAbstractButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    QWidget* Ring(const std::string& digits) {
        h_->Receive(box_, FixedCallerFrame(digits));
        return Incoming();
    }
    // Nothing is on the box's wire before the step under test.
    void Quiet() {
        h_->WaitFor([&] { return false; }, 50);
        box_->Clear();
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        box_ = h_->Plug(u"box");
        Quiet();
    }
    void cleanup() {
        box_.reset();
        h_.reset();
    }

    void incomingCallShowsTheCallerAndTheHangUpClosesIt() {
        CTvkDataContact c;
        c.name = u"李晓梅";
        c.phone = u"13800138000";
        QVERIFY(h_->Hub().Db().Contacts().Add(c));
        QWidget* w = Ring("013800138000");  // the trunk prefix 0 goes
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("固话来电"));
        QCOMPARE(Text(w, "labelName"), QStringLiteral("李晓梅"));
        QCOMPARE(Text(w, "labelPhone"), QStringLiteral("13800138000"));
        QCOMPARE(Text(w, "labelAddr"), QStringLiteral("移动|北京"));
        QCOMPARE(w->size(), QSize(362, 365));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->findChild<QWidget*>("LabelREC")->isHidden());
        QVERIFY(w->findChild<QWidget*>("ButtonRecord")->isEnabled());
        QCOMPARE(w->findChild<QAbstractButton*>("btnHead")->property("image").toString(),
                 QStringLiteral("bgHeadDefaulte2_big.png"));

        h_->Receive(box_, ShortFrame(0x14));  // the box: hung up
        QVERIFY(!w->isVisible());
        QVERIFY(h_->Hub().CallWindows().empty());
        QVERIFY(
            h_->WaitFor([&] { return UiHarness::Windows(QStringLiteral("CCallInUI"), false).isEmpty(); }));
    }

    void unknownCaller() {
        QWidget* w = Ring("62345678");
        QVERIFY(w);
        QCOMPARE(Text(w, "labelName"), QStringLiteral("未知联系人"));
        QCOMPARE(Text(w, "labelPhone"), QStringLiteral("62345678"));
    }

    // No window comes, but the call is bound to the box (hidden), so its recording is made.
    void withThePopUpOffNoWindowComes() {
        h_->Hub().SetRemindSwitch(0);
        QVERIFY(!Ring("62345678"));
        QCOMPARE(h_->Scalar("select count(*) from table_log"), std::string("1"));
        QCOMPARE(h_->Hub().CallWindows().size(), size_t{1});
        h_->Receive(box_, ShortFrame(0xA0));
        QVERIFY(h_->Hub().CallWindows()[0]->IsRecording());
        QVERIFY(!Incoming());
        h_->Receive(box_, ShortFrame(0x14));
        QVERIFY(h_->Hub().CallWindows().empty());
        QVERIFY(!h_->Scalar("select recordid from table_log").empty());
    }

    // A call window comes up without taking the keyboard from the window the user works in: it
    // asks the window system to show it without activating it. The offscreen platform activates
    // every window it shows, so there the request is what can be seen; under a window manager
    // (QT_QPA_PLATFORM=xcb with openbox on xvfb-run) the focus itself is checked too. Its close
    // box says that it hangs up.
    void callWindowsComeUpWithoutTakingTheFocus() {
        const auto showsWithoutActivating = [](QWidget* w) {
            return w->testAttribute(Qt::WA_ShowWithoutActivating) && w->windowHandle() &&
                   w->windowHandle()->property("_q_showWithoutActivating").toBool();
        };
        const bool realWindowSystem = QGuiApplication::platformName() != QStringLiteral("offscreen");
        if (realWindowSystem) {
            h_->Window().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&h_->Window()));
        }
        QWidget* in = Ring("62345678");
        QVERIFY(in);
        QVERIFY(showsWithoutActivating(in));
        if (realWindowSystem) {
            QVERIFY(QTest::qWaitForWindowExposed(in));
            QTest::qWait(300);
            QVERIFY(h_->Window().isActiveWindow());
        }
        QCOMPARE(in->findChild<QAbstractButton*>("btnClosed")->toolTip(), QStringLiteral("挂断并关闭"));

        h_->Plug(u"linked", 1);  // the phone's link, to dial through it
        QVERIFY(h_->Hub().Dial(u"10086", true, true));
        QWidget* out = UiHarness::TopWindow(QStringLiteral("CCallOutUI"));
        QVERIFY(out);
        QVERIFY(showsWithoutActivating(out));
        if (realWindowSystem) {
            QVERIFY(QTest::qWaitForWindowExposed(out));
            QTest::qWait(300);
            QVERIFY(h_->Window().isActiveWindow());
        }
    }

    // Two calls at once: the second window comes up beside the first, not on top of it.
    void aSecondCallWindowComesUpBesideTheFirst() {
        QWidget* first = Ring("62345678");
        QVERIFY(first);
        first->move(0, first->y());  // the user moved it aside: there is room beside it now
        auto other = h_->Plug(u"other");
        h_->Receive(other, FixedCallerFrame("62345679"));
        const auto shown = UiHarness::Windows(QStringLiteral("CCallInUI"));
        QCOMPARE(shown.size(), 2);
        QWidget* second = shown[0] == first ? shown[1] : shown[0];
        QVERIFY2(!first->frameGeometry().intersects(second->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 and %3,%4")
                                .arg(first->x())
                                .arg(first->y())
                                .arg(second->x())
                                .arg(second->y())));
    }

    // An outgoing call through the phone and an incoming call on the fixed line of one box: the
    // box's recording and hang-up belong to the newer call; the older one goes on.
    void theBoxsEventsGoToTheCallTheyBelongTo() {
        auto linked = h_->Plug(u"linked", 1);
        QVERIFY(h_->Hub().Dial(u"10086", true, true));
        QWidget* out = UiHarness::TopWindow(QStringLiteral("CCallOutUI"));
        QVERIFY(out);
        h_->Receive(linked, FixedCallerFrame("62345678"));
        QWidget* in = Incoming();
        QVERIFY(in);
        QVERIFY(in->frameGeometry() != out->frameGeometry());
        h_->Receive(linked, ShortFrame(0xA0));
        QVERIFY(!in->findChild<QWidget*>("LabelREC")->isHidden());
        QVERIFY(out->findChild<QWidget*>("LabelREC")->isHidden());
        h_->Receive(linked, ShortFrame(0x14));
        QVERIFY(!in->isVisible());
        QVERIFY(out->isVisible());
        QCOMPARE(h_->Hub().CallWindows().size(), size_t{1});
        QVERIFY(h_->Hub().CallWindows()[0]->IsOutgoing());
    }

    void answerAndReject() {
        QWidget* w = Ring("62345678");
        Click(w, "btnAnswering");
        QCOMPARE(h_->WaitFrames(box_, 1).back(), ShortFrame(0x15));
        QVERIFY(w->isVisible());
        Click(w, "btnReject");
        QCOMPARE(h_->WaitFrames(box_, 2).back(), ShortFrame(0x11));
        QVERIFY(!w->isVisible());
        QVERIFY(h_->Hub().CallWindows().empty());
    }

    // Closing the window through the window system is its close box: hang up and close.
    void closeBoxHangsUp() {
        QWidget* w = Ring("62345678");
        w->close();
        QCOMPARE(h_->WaitFrames(box_, 1).back(), ShortFrame(0x11));
        QVERIFY(!w->isVisible());
        QVERIFY(h_->Hub().CallWindows().empty());
    }

    void recordingShowsItsMarker() {
        QWidget* w = Ring("62345678");
        Click(w, "ButtonRecord");
        QCOMPARE(h_->WaitFrames(box_, 1).back(), ShortFrame(0xA0));
        QVERIFY(w->findChild<QWidget*>("LabelREC")->isHidden());  // not before the box starts
        h_->Receive(box_, ShortFrame(0xA0));
        QVERIFY(!w->findChild<QWidget*>("LabelREC")->isHidden());
        QVERIFY(!w->findChild<QWidget*>("ButtonRecord")->isEnabled());
        h_->Receive(box_, ShortFrame(0xA1));
        QVERIFY(w->findChild<QWidget*>("LabelREC")->isHidden());
    }

    void remarksPanelOpensWithTheNumbersNotes() {
        CTvkDataNote note;
        note.phone = u"62345678";
        note.content = u"上次约了周三回电";
        QVERIFY(h_->Hub().Db().Notes().Add(note));
        QWidget* w = Ring("62345678");
        auto* view = w->findChild<QAbstractButton*>("ButtonView");
        auto* list = w->findChild<QListWidget*>("ListRemark");
        QCOMPARE(view->text(), QStringLiteral(">"));
        QVERIFY(list->isHidden());
        Click(w, "ButtonView");
        QCOMPARE(w->size(), QSize(662, 365));
        QCOMPARE(view->text(), QStringLiteral("<"));
        QVERIFY(!list->isHidden());
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("上次约了周三回电")));
        Click(w, "ButtonView");  // the panel's state is shared by the windows of a kind
        QCOMPARE(w->size(), QSize(362, 365));
        QCOMPARE(view->text(), QStringLiteral(">"));
    }

    void outgoingCallWindowCountsAndHangsUp() {
        h_->Receive(box_, {0xA5, 0x64, 0x07, 0x00, 0x01, 0x00, 0x55});  // area code 010
        Quiet();
        QTest::keyClicks(h_->Child<QLineEdit>("EditPhoneNumber"), QStringLiteral("62345678"));
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonMainCallTel"), Qt::LeftButton);
        QWidget* w = UiHarness::TopWindow(QStringLiteral("CCallOutUI"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("拨打电话"));
        QCOMPARE(Text(w, "labelName"), QStringLiteral("未知联系人"));
        QCOMPARE(Text(w, "labelMobile"), QStringLiteral("62345678"));
        QCOMPARE(w->pos(), QPoint(250, 200));
        QCOMPARE(Text(w, "labelTime"), QStringLiteral("00:00:00"));
        QVERIFY(h_->WaitFor([&] { return Text(w, "labelTime") == QStringLiteral("00:00:01"); }, 3000));
        Click(w, "ButtonReject");
        QCOMPARE(h_->WaitFrames(box_, 2).back(), ShortFrame(0x11));
        QVERIFY(!w->isVisible());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::CallWindowsTest)
#include "tst_call_windows.moc"

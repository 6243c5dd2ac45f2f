// The main window: its identity, tabs, tool buttons, notices, device indicator, hot key, tray
// and the way out.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <filesystem>

#include "ui/dialog_slots.h"
#include "ui/qt_text.h"
#include "ui/tray_icon.h"
#include "ui/window_frame.h"
#include "ui_harness.h"

namespace tvk::test {

class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // The button is found by object name. A missing button is reported under its name and returns
    // from this helper only.
    void Click(const char* name) {
        auto* button = h_->Child<QAbstractButton>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

  private slots:
    // A fresh harness for each slot keeps settings, devices and windows from reaching the next
    // slot, and the wait ensures clicks land on a shown window.
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        QVERIFY(QTest::qWaitForWindowExposed(&h_->Window()));
    }
    void cleanup() { h_.reset(); }

    void identity() {
        TvkDialer& w = h_->Window();
        QCOMPARE(w.objectName(), QStringLiteral("TvkDialer"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tovrilka拨号"));
        // Drawn at 902 x 602; the test screen (800 wide) takes it shrunk to its width.
        const QRect screen = w.screen()->availableGeometry();
        // On the 800-wide test screen, the 902 x 602 drawn size is bounded to the screen's
        // available size in each dimension separately.
        QCOMPARE(w.size(), TvkDialer::kDrawnSize.boundedTo(screen.size()));
        QCOMPARE(h_->Child<QAbstractButton>("ButtonVersion")->text(), QStringLiteral("Tovrilka拨号器 1.3.3"));
        QVERIFY(h_->Child("PanelLoading")->isHidden());
        QVERIFY(h_->Child<QLabel>("LabelTip"));
        QVERIFY(h_->Child("PanelLogin")->isHidden());
        QVERIFY(!h_->Child("PanelLogout")->isHidden());
        QVERIFY2(h_->Child("VLayoutLock")->isHidden(), "a fresh user starts unlocked");
        // At start the stacked widget shows the call log page, which holds RecordList.
        QCOMPARE(h_->Child<QStackedWidget>("switch")->currentWidget()->findChild<QWidget*>("RecordList") !=
                     nullptr,
                 true);
    }

    // The columns are the tab button's name, the stack index it selects and the object name of
    // that page.
    void tabSwitching_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::newRow("sms") << "ButtonSms" << 1 << "SmsList";
        QTest::newRow("contacts") << "ButtonContact" << 2 << "pageContact";
        QTest::newRow("temporary contacts") << "ButtonContactTemp" << 3 << "ContactTempList";
        QTest::newRow("notes") << "ButtonNote" << 4 << "NotepadList";
        QTest::newRow("call log") << "ButtonRecord" << 0 << "pageRecord";
    }
    void tabSwitching() {
        QFETCH(QString, tab);
        QFETCH(int, index);
        QFETCH(QString, page);
        auto* pages = h_->Child<QStackedWidget>("switch");
        // Away from the page first, so the click has something to switch.
        h_->Window().SelectPage(index == 0 ? 1 : 0);
        Click(tab.toLatin1().constData());
        QCOMPARE(pages->currentIndex(), index);
        QCOMPARE(pages->currentWidget()->objectName(), page);
        QVERIFY(h_->Child<QAbstractButton>(tab.toLatin1().constData())->isChecked());
        // Clicking a tab that is already checked must leave the page where it is.
        Click(tab.toLatin1().constData());  // the selected page stays
        QCOMPARE(pages->currentIndex(), index);
        // No page says it is still to come.
        const bool comingSoon = !pages->currentWidget()->findChildren<QLabel*>().isEmpty() &&
                                pages->currentWidget()->findChildren<QLabel*>().first()->text().contains(
                                    QStringLiteral("即将推出"));
        QVERIFY(!comingSoon);
    }

    // These three buttons show a notice instead of a window in a fresh setup: two because no one
    // is logged in, the third because the ini file has no [web] product address.
    void toolButtonsThatNeedLaterWindowsSaySo_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        QTest::newRow("backup without login") << "ButtonUpload"
                                              << "请登录后再备份联系人";
        QTest::newRow("download without login") << "ButtonDownload"
                                                << "请登录后再同步联系人";
        QTest::newRow("product page without address")
            << "ButtonVersion"
            << "产品页面的地址尚未设置（TovrilkaDialer.ini 的 [web] product）";
    }
    void toolButtonsThatNeedLaterWindowsSaySo() {
        QFETCH(QString, button);
        QFETCH(QString, notice);
        Click(button.toLatin1().constData());
        // The notice text is compared in full, so any change to these messages must be made here
        // too.
        QCOMPARE(h_->NoticeText(), notice);
    }

    // Without a help page of its own, "帮助" shows the user guide installed with the program.
    void helpWithoutAddressShowsTheInstalledGuide() {
        UrlCatcher browser;
        Click("ButtonHelp");
        QWidget* guide = UiHarness::TopWindow(QStringLiteral("CUserGuide"));
        QVERIFY(guide);
        const QString text = guide->findChild<QTextBrowser*>("guideText")->toPlainText();
        // On failure, the message shows the first 80 characters of the guide's text.
        QVERIFY2(text.startsWith(QStringLiteral("Tovrilka拨号 用户指南")), qPrintable(text.left(80)));
        QVERIFY(!text.contains(QStringLiteral("## ")));  // drawn as Markdown, not shown as source
        QVERIFY(text.contains(QStringLiteral("/api/call")));
        QCOMPARE(h_->NoticeText(), QString());
        QVERIFY(browser.urls.isEmpty());
        Click("ButtonHelp");  // a second click brings back the same window
        QCOMPARE(UiHarness::Windows(QStringLiteral("CUserGuide"), false).size(), 1);
        // It is a window of its own: hiding the main window to the tray leaves it open.
        h_->Shell().HideToTray();
        QVERIFY(guide->isVisible());
        QPointer<QWidget> closing = guide;
        // Esc is sent to the text view inside the guide, and the guide window must still close.
        // The guarded pointer covers the case where the window is deleted as well as hidden.
        QTest::keyClick(guide->findChild<QTextBrowser*>("guideText"), Qt::Key_Escape);
        QVERIFY(!closing || !closing->isVisible());
    }

    void helpWithoutTheInstalledGuideSaysWhereItShouldBe() {
        // The installed guide file is removed first. The notice must then name its full path and
        // both ways to fix it.
        std::filesystem::remove(h_->UserGuide());
        Click("ButtonHelp");
        QCOMPARE(h_->NoticeText(), QStringLiteral("找不到帮助文件 ") +
                                       QString::fromStdString(h_->UserGuide()) +
                                       QStringLiteral("（可重新安装 Tovrilka拨号，或在 TovrilkaDialer.ini 的 "
                                                      "[web] help 设置帮助页面的地址）"));
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CUserGuide")));
    }

    void helpWithAddressOpensThePageInTheBrowser() {
        UrlCatcher browser;
        // With an address under [web] help in the ini file, the button opens that exact URL and no
        // guide window.
        h_->Hub().Ini().SetValue(u"web", u"help", u"https://help.example/tovrilka");
        Click("ButtonHelp");
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("https://help.example/tovrilka"))});
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CUserGuide")));
    }

    // The lock button behaves like the menu's lock item: a notice, and the lock layer stays
    // hidden.
    void lockButtonWithoutAccountSaysSo() {
        Click("ButtonLock");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先注册账号，才能锁定Tovrilka"));
        QVERIFY(h_->Child("VLayoutLock")->isHidden());
    }

    void lookupButtonOpensTheLocationDialog() {
        Click("ButtonCheck");
        QWidget* dialog = UiHarness::TopWindow(QStringLiteral("CSettingQuery"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("归属地查询"));
    }

    // Two notices in a row share a single message box, which shows the latest text.
    void oneNoticeBoxIsReused() {
        h_->Hub().Notice(u"第一条");
        h_->Hub().Notice(u"第二条");
        QCOMPARE(UiHarness::Windows(QStringLiteral("CMessageBox"), false).size(), 1);
        QCOMPARE(h_->NoticeText(), QStringLiteral("第二条"));
        QWidget* box = UiHarness::TopWindow(QStringLiteral("CMessageBox"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tovrilka提醒"));
        // The message box uses the same 250, 150 offset from the main window as the menu's
        // dialogs.
        QCOMPARE(box->pos(), h_->Window().geometry().topLeft() + QPoint(250, 150));
        QTest::mouseClick(box->findChild<QAbstractButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(!box->isVisible());
        // After OK hides the box, the next notice brings back the same box rather than a new one.
        h_->Hub().Notice(u"第三条");
        QCOMPARE(UiHarness::Windows(QStringLiteral("CMessageBox"), false).size(), 1);
        QCOMPARE(h_->NoticeText(), QStringLiteral("第三条"));
    }

    // The indicator's "image" property names the picture shown, and it switches each time the box
    // is plugged in or unplugged.
    void deviceIndicatorFollowsTheBox() {
        auto* indicator = h_->Child<QAbstractButton>("ButtonLinkDevice");
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceUnConn.png"));
        auto box = h_->Plug(u"box");
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceConn.png"));
        h_->Unplug(box);
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceUnConn.png"));
    }

    // Key clicks reach the window's shortcuts only while the window is active, hence the wait.
    void hotKeysToggleScreenWordCapture() {
        TvkDialer& w = h_->Window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QAction* trayItem = h_->Shell().Tray()->Menu()->findChild<QAction*>("tray_capture");
        QCOMPARE(h_->Hub().Settings().shortcut, 1);
        // Ctrl+F10 turns capture off, and Ctrl+Esc turns it back on. Both the saved setting and
        // the tray item's text follow each change.
        QTest::keyClick(&w, Qt::Key_F10, Qt::ControlModifier);
        QCOMPARE(h_->Hub().Settings().shortcut, 0);
        QCOMPARE(h_->Scalar("select shortcut from table_set"), std::string("0"));
        QCOMPARE(trayItem->text(), QStringLiteral("取词: 关 (Ctrl + F10)"));
        QTest::keyClick(&w, Qt::Key_Escape, Qt::ControlModifier);
        QCOMPARE(h_->Hub().Settings().shortcut, 1);
        QCOMPARE(trayItem->text(), QStringLiteral("取词: 开 (Ctrl + F10)"));
        QTest::keyClick(&w, Qt::Key_F10);  // without Ctrl nothing happens
        QCOMPARE(h_->Hub().Settings().shortcut, 1);
    }

    // The tray menu holds exactly three items in this order, and the capture item comes first.
    void trayMenu() {
        QMenu* menu = h_->Shell().Tray()->Menu();
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("取词: 开 (Ctrl + F10)"), QStringLiteral("显示"),
                                     QStringLiteral("退出")}));
        QCOMPARE(h_->Shell().Tray()->Icon()->toolTip(), QStringLiteral("双击弹出"));
        menu->findChild<QAction*>("tray_capture")->trigger();
        QCOMPARE(h_->Hub().Settings().shortcut, 0);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("取词: 关 (Ctrl + F10)"));
        // Exit from the tray ends the harness's event loop directly, with no exit dialog in
        // between.
        menu->findChild<QAction*>("tray_exit")->trigger();
        QVERIFY(h_->Loop().ended());
    }

    void minimiseGoesToTheTrayAndADoubleClickBringsItBack() {
        TvkDialer& w = h_->Window();
        Click("btnMin");
        // Without a notification area (as here) the window is minimised instead of hidden.
        QVERIFY(!w.isVisible() || w.isMinimized());
        h_->Shell().Tray()->OnActivated(QSystemTrayIcon::Trigger);  // a single click does nothing
        QVERIFY(!w.isVisible() || w.isMinimized());
        h_->Shell().Tray()->OnActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
    }

    // The window starts fully on its screen: as drawn where it fits, else shrunk, never below
    // its minimum, and its title bar always on the screen.
    void startGeometry_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1050) << QRect(509, 224, 902, 602);
        QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QRect(2109, 211, 902, 602);
        // When both sides are too large, the window takes the whole available area.
        QTest::newRow("800 x 550") << QRect(0, 0, 800, 550) << QRect(0, 0, 800, 550);
        // The width fits, and the odd 9 pixels left over put 5 on the left. The height is cut to
        // 482 and starts at the panel's 30.
        QTest::newRow("1366 x 768 at 150 %, panel on top")
            << QRect(0, 30, 911, 482) << QRect(5, 30, 902, 482);
        // Below the minimum (760 x 480 by this row), the window keeps the minimum and sits at the
        // area's top-left corner.
        QTest::newRow("smaller than the minimum") << QRect(0, 0, 700, 400) << QRect(0, 0, 760, 480);
    }
    void startGeometry() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(StartGeometry(available, TvkDialer::kDrawnSize, TvkDialer::kMinimumSize), expected);
    }

    void startsFullyOnItsScreen() {
        TvkDialer& w = h_->Window();
        // Differing minimum and maximum sizes mean the window can be resized.
        QVERIFY(w.screen()->availableGeometry().contains(w.geometry()));
        QVERIFY(w.minimumSize() != w.maximumSize());
    }

    // The window resizes: the title buttons and the right panel follow the right edge, the list
    // takes the room, and at the minimum size every control is still inside the window.
    void resizesWithTheListTakingTheRoom() {
        TvkDialer& w = h_->Window();
        auto* list = h_->Child<QListView>("RecordListView");
        auto* closeButton = h_->Child("btnClosed");
        // The resize is applied asynchronously, so QTRY_COMPARE polls until the size is reached.
        w.resize(1200, 800);
        QTRY_COMPARE(w.size(), QSize(1200, 800));
        // The close button's right edge sits 4 pixels in from the window's right edge, at 1196 for
        // a width of 1200.
        QCOMPARE(closeButton->mapTo(&w, QPoint(closeButton->width(), 0)).x(), 1200 - 4);
        // The right panel keeps its 156-pixel width and a top of 40, and it takes the rest of the
        // height: 800 − 40 = 760.
        QCOMPARE(h_->Child("rightBar")->geometry(), QRect(1200 - 156, 40, 156, 760));
        // The list gets the remaining width: 1200 − 90 − 156 = 954.
        QCOMPARE(list->width(), 1200 - 90 - 156);
        // The list ends where it is drawn to (569 of 602), moved down with the bottom edge.
        QCOMPARE(list->mapTo(&w, QPoint(0, list->height())).y(), 569 + (800 - 602));
        const int bigRows = list->height();

        // A resize below the minimum is clamped to kMinimumSize.
        w.resize(100, 100);
        QTRY_COMPARE(w.size(), TvkDialer::kMinimumSize);
        QVERIFY(list->height() < bigRows);
        // Every shown control lies inside the window, and none of the right panel overlaps another.
        const QRect inside = w.rect();
        QList<QRect> rightBar;
        // Hidden widgets and separate windows are skipped. Each remaining rectangle is mapped into
        // window coordinates before it is checked.
        for (QWidget* child : w.findChildren<QWidget*>()) {
            if (!child->isVisible() || child->isWindow())
                continue;
            const QRect r(child->mapTo(&w, QPoint(0, 0)), child->size());
            QVERIFY2(inside.contains(r), qPrintable(child->objectName()));
            if (child->parentWidget() == h_->Child("rightBar"))
                rightBar << r;
        }
        for (int i = 0; i < rightBar.size(); ++i) {
            for (int j = i + 1; j < rightBar.size(); ++j)
                QVERIFY(!rightBar[i].intersects(rightBar[j]));
        }
    }

    void doubleClickOnTheTitleMaximisesAndRestores() {
        TvkDialer& w = h_->Window();
        QWidget* title = h_->Child("titleBar");
        // The double click lands at (400, 20) in the title bar. The window state changes
        // asynchronously, so QTRY_VERIFY polls.
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(400, 20));
        QTRY_VERIFY(w.isMaximized());
        QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(400, 20));
        QTRY_VERIFY(!w.isMaximized());
    }

    void ctrlAndADigitSelectsAPage() {
        TvkDialer& w = h_->Window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* pages = h_->Child<QStackedWidget>("switch");
        // Ctrl+1 to Ctrl+5 select pages 0 to 4 (Key_1 + i, so i = 4 is Ctrl+5). The mixed order
        // moves away from a different page each time, and it ends on page 0 so that ButtonRecord
        // must be checked.
        for (int i : {4, 1, 3, 2, 0}) {
            QTest::keyClick(&w, Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
            QCOMPARE(pages->currentIndex(), i);
        }
        QVERIFY(h_->Child<QAbstractButton>("ButtonRecord")->isChecked());
        QVERIFY(h_->Child<QAbstractButton>("ButtonNote")->toolTip().contains(QStringLiteral("Ctrl+5")));
    }

    // Every control that takes the keyboard shows that it has it: it looks different with the
    // focus than without.
    void everyFocusableControlShowsAFocusRing() {
        TvkDialer& w = h_->Window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList unmarked;
        int checked = 0;
        // Only visible, named widgets that take tab focus are checked. Separate windows and Qt's
        // internal "qt_" widgets are skipped.
        for (QWidget* control : w.findChildren<QWidget*>()) {
            if (!control->isVisible() || control->isWindow() || !(control->focusPolicy() & Qt::TabFocus) ||
                control->objectName().isEmpty() || control->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            // Focus moves to the window first, so the picture taken without focus really lacks it.
            // Identical pictures before and after tab focus mean the control shows no focus mark.
            w.setFocus();
            QTRY_VERIFY(!control->hasFocus());
            const QImage without = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            if (control->grab().toImage() == without)
                unmarked << control->objectName();
            ++checked;
        }
        // At least 20 controls must have been checked, so a filter that skips nearly everything
        // cannot pass the test.
        QVERIFY(checked >= 20);
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(QStringLiteral(", "))));
    }

    // A button that shows only a picture says what it does.
    void everyPictureButtonHasATooltip() {
        QStringList silent;
        for (QAbstractButton* button : h_->Window().findChildren<QAbstractButton*>()) {
            // A visible button with neither text nor tooltip is reported by its object name.
            if (button->isVisible() && button->text().isEmpty() && button->toolTip().isEmpty())
                silent << button->objectName();
        }
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    // "–" without a notification area minimises: the window stays in the window list and a
    // second start brings it back; with one it hides to the tray, and a double click on the icon
    // brings it back.
    void minimiseWithoutATrayKeepsTheWindowFindable() {
        TvkDialer& w = h_->Window();
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());  // the test platform has none
        Click("btnMin");
        QVERIFY(w.isVisible());
        QTRY_VERIFY(w.isMinimized());
        h_->Shell().ShowMainWindow();  // what a second start asks
        QTRY_VERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
    }
    void minimiseWithATrayHidesToIt() {
        TvkDialer& w = h_->Window();
        bool tray = true;
        h_->Shell().Tray()->SetTrayProbe([&tray] { return tray; });
        Click("btnMin");
        QVERIFY(!w.isVisible());
        h_->Shell().Tray()->OnActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
        // The panel went away meanwhile: "–" minimises again.
        tray = false;
        Click("btnMin");
        QVERIFY(w.isVisible());
        QTRY_VERIFY(w.isMinimized());
    }

    void closingAsksAndExitEndsTheLoop() {
        // The close button opens the exit dialog. Cancel must make that dialog go away and leave
        // the event loop running.
        Click("btnClosed");
        QWidget* dialog = UiHarness::TopWindow(QStringLiteral("CSettingExit"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("退出程序"));
        QCOMPARE(dialog->findChild<QLabel*>("labelText")->text(), QStringLiteral("是否退出Tovrilka拨号器？"));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnCancel"), Qt::LeftButton);
        QVERIFY(UiHarness::WaitFor(
            [] { return UiHarness::Windows(QStringLiteral("CSettingExit"), false).isEmpty(); }));
        QVERIFY(!h_->Loop().ended());

        // A close through the window system asks the same question.
        h_->Window().close();
        QVERIFY(h_->Window().isVisible());
        dialog = UiHarness::TopWindow(QStringLiteral("CSettingExit"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnExit"), Qt::LeftButton);
        QVERIFY(h_->Loop().ended());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::MainWindowTest)
#include "tst_main_window.moc"

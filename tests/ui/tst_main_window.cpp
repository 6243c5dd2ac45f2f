// The main window: its identity, tabs, tool buttons, notices, device indicator, hot key, tray
// and the way out.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include "ui/dialog_slots.h"
#include "ui/qt_text.h"
#include "ui/tray_icon.h"
#include "ui_harness.h"

namespace tvk::test {

class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    void Click(const char* name) {
        auto* button = h_->Child<QAbstractButton>(name);
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

  private slots:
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
        QCOMPARE(w.size(), QSize(902, 602));
        QCOMPARE(h_->Child<QAbstractButton>("ButtonVersion")->text(), QStringLiteral("Tovrilka拨号器 1.3.3"));
        QVERIFY(h_->Child("PanelLoading")->isHidden());
        QVERIFY(h_->Child<QLabel>("LabelTip"));
        QVERIFY(h_->Child("PanelLogin")->isHidden());
        QVERIFY(!h_->Child("PanelLogout")->isHidden());
        QVERIFY2(h_->Child("VLayoutLock")->isHidden(), "a fresh user starts unlocked");
        QCOMPARE(h_->Child<QStackedWidget>("switch")->currentWidget()->findChild<QWidget*>("RecordList") !=
                     nullptr,
                 true);
    }

    void tabSwitching_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::newRow("sms") << "ButtonSms" << 1 << "SmsList";
        QTest::newRow("contacts") << "ButtonContact" << 2 << "ContactList";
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
        Click(tab.toLatin1().constData());  // the selected page stays
        QCOMPARE(pages->currentIndex(), index);
        // Pages that are not built yet say so; the call-log page is the real one.
        const bool comingSoon = !pages->currentWidget()->findChildren<QLabel*>().isEmpty() &&
                                pages->currentWidget()->findChildren<QLabel*>().first()->text().contains(
                                    QStringLiteral("即将推出"));
        QCOMPARE(comingSoon, index != 0);
    }

    void toolButtonsThatNeedLaterWindowsSaySo_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        QTest::newRow("register") << "BtnReg"
                                  << "注册功能暂未开放，敬请期待。";
        QTest::newRow("login") << "BtnLogin"
                               << "登录功能暂未开放，敬请期待。";
        QTest::newRow("search") << "ButtonSerch"
                                << "联系人搜索功能暂未开放，敬请期待。";
        QTest::newRow("create contact") << "ButtonCreate"
                                        << "新建联系人功能暂未开放，敬请期待。";
        QTest::newRow("backup without login") << "ButtonUpload"
                                              << "请登录后再备份联系人";
        QTest::newRow("download without login") << "ButtonDownload"
                                                << "请登录后再同步联系人";
        QTest::newRow("help page without address")
            << "ButtonHelp"
            << "帮助页面的地址尚未设置（TovrilkaDialer.ini 的 [web] help）";
        QTest::newRow("product page without address")
            << "ButtonVersion"
            << "产品页面的地址尚未设置（TovrilkaDialer.ini 的 [web] product）";
    }
    void toolButtonsThatNeedLaterWindowsSaySo() {
        QFETCH(QString, button);
        QFETCH(QString, notice);
        Click(button.toLatin1().constData());
        QCOMPARE(h_->NoticeText(), notice);
    }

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

    void oneNoticeBoxIsReused() {
        h_->Hub().Notice(u"第一条");
        h_->Hub().Notice(u"第二条");
        QCOMPARE(UiHarness::Windows(QStringLiteral("CMessageBox"), false).size(), 1);
        QCOMPARE(h_->NoticeText(), QStringLiteral("第二条"));
        QWidget* box = UiHarness::TopWindow(QStringLiteral("CMessageBox"));
        QCOMPARE(box->windowTitle(), QStringLiteral("Tovrilka提醒"));
        QCOMPARE(box->pos(), h_->Window().geometry().topLeft() + QPoint(250, 150));
        QTest::mouseClick(box->findChild<QAbstractButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(!box->isVisible());
        h_->Hub().Notice(u"第三条");
        QCOMPARE(UiHarness::Windows(QStringLiteral("CMessageBox"), false).size(), 1);
        QCOMPARE(h_->NoticeText(), QStringLiteral("第三条"));
    }

    void deviceIndicatorFollowsTheBox() {
        auto* indicator = h_->Child<QAbstractButton>("ButtonLinkDevice");
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceUnConn.png"));
        auto box = h_->Plug(u"box");
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceConn.png"));
        h_->Unplug(box);
        QCOMPARE(indicator->property("image").toString(), QStringLiteral("btnDeviceUnConn.png"));
    }

    void hotKeysToggleScreenWordCapture() {
        TvkDialer& w = h_->Window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QAction* trayItem = h_->Shell().Tray()->Menu()->findChild<QAction*>("tray_capture");
        QCOMPARE(h_->Hub().Settings().shortcut, 1);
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

    void closingAsksAndExitEndsTheLoop() {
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

// The main menu behind "btnMenu": labels that follow the settings, the switches it flips, and the
// windows and dialogs its items open.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include "ui/main_menu.h"
#include "ui_harness.h"

namespace tvk::test {

class MainMenuTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // Opens the menu as a click on "btnMenu" does.
    CDuiMenu* OpenMenu() {
        // The menu is looked up as a child of the main window after the click, so it must be
        // created with that window as its parent. When no menu is found, or one is found but never
        // exposed, the result is nullptr, and callers treat both cases the same.
        QTest::mouseClick(h_->Child<QAbstractButton>("btnMenu"), Qt::LeftButton);
        CDuiMenu* menu = h_->Window().findChild<CDuiMenu*>();
        if (menu && !QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }
    // Opens a fresh menu, reads one item's text and closes the menu again. With no menu it returns
    // an empty string, so the caller's comparison fails instead of reading through a null pointer.
    QString Label(const char* item) {
        CDuiMenu* menu = OpenMenu();
        const QString text = menu ? menu->Item(item)->text() : QString();
        if (menu)
            menu->close();
        // Flushing deferred deletions removes the closed menu (everyItemIsThere shows it is gone
        // afterwards), so the next OpenMenu cannot find a stale menu through findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    }
    // A click on the item, where the menu draws it.
    void Choose(const char* item) {
        CDuiMenu* menu = OpenMenu();
        // QVERIFY2 returns only from this helper. The failure is still recorded for the running
        // test.
        QVERIFY2(menu, "no menu after a click on btnMenu");
        QAction* action = menu->Item(item);
        QVERIFY2(action, item);
        // The click goes to the centre of the item's rectangle in the menu, so the item fires
        // through the menu's own mouse handling rather than through QAction::trigger.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

  private slots:
    // Each slot gets a new harness, and cleanup drops it, so settings changed by one slot never
    // reach the next. The wait makes sure the first click lands on a shown window.
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        QVERIFY(QTest::qWaitForWindowExposed(&h_->Window()));
    }
    void cleanup() { h_.reset(); }

    void everyItemIsThere() {
        CDuiMenu* menu = OpenMenu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("MenuWnd"));
        // The window's title is a name a person can read in a window list.
        QCOMPARE(menu->windowTitle(), QStringLiteral("Tovrilka拨号菜单"));
        // Separators are skipped, but the order of the names is compared exactly, so adding,
        // removing or moving an item means updating this list. The demo item is absent because no
        // demo callback is set here.
        QStringList names;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator())
                names << a->objectName();
        }
        QCOMPARE(names, (QStringList{"menu_prefix", "menu_areacode", "menu_pop", "menu_ip", "menu_proxy",
                                     "menu_blocklist", "menu_system", "menu_webhooks", "menu_feedback",
                                     "menu_about", "menu_off", "menu_lock", "menu_auto_rec", "menu_update",
                                     "menu_upgrade", "menu_exit"}));
        // Made at each click: the closed menu is gone.
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!h_->Window().findChild<CDuiMenu*>());
    }

    // Each row sets three switches: the pop-up reminder, screen word capture (on by default, as
    // the "defaults" row shows) and the box's own recording.
    void labelsFollowTheSettings_data() {
        QTest::addColumn<bool>("popUp");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<bool>("autoRecord");
        QTest::newRow("defaults") << true << true << false;
        QTest::newRow("all off") << false << false << false;
        QTest::newRow("box records by itself") << true << false << true;
    }
    void labelsFollowTheSettings() {
        QFETCH(bool, popUp);
        QFETCH(bool, capture);
        QFETCH(bool, autoRecord);
        // The reminder switch is stored as the integer 1 or 0.
        h_->Hub().SetRemindSwitch(popUp ? 1 : 0);
        // Capture starts on, so only the rows that want it off need a toggle, and that toggle must
        // report success.
        if (!capture)
            QVERIFY(h_->Hub().ToggleShortcut());
        if (autoRecord) {
            // A plugged device named "box" is then fed one frame, as the trailing comment
            // describes.
            auto box = h_->Plug(u"box");
            h_->Receive(box, ShortFrame(0xAB));  // the box says it records by itself
        }
        // Each Label call builds a new menu, so these checks show that the texts are taken from
        // the settings whenever the menu is made.
        QCOMPARE(Label("menu_pop"), popUp ? QStringLiteral("来电弹屏: 开") : QStringLiteral("来电弹屏: 关"));
        QCOMPARE(Label("menu_off"), capture ? QStringLiteral("屏幕取词: 开(Ctrl+F10)")
                                            : QStringLiteral("屏幕取词: 关(Ctrl+F10)"));
        QCOMPARE(Label("menu_auto_rec"),
                 autoRecord ? QStringLiteral("自动录音：开") : QStringLiteral("自动录音：关"));
    }

    // The reminder starts at 1, so one click writes 0 both to the in-memory settings and to the
    // table_set row, and a second click writes 1 back.
    void popUpItemFlipsTheSettingAndSavesIt() {
        Choose("menu_pop");
        QCOMPARE(h_->Hub().Settings().remind_switch, 0);
        QCOMPARE(h_->Scalar("select remind_switch from table_set"), std::string("0"));
        QCOMPARE(Label("menu_pop"), QStringLiteral("来电弹屏: 关"));
        Choose("menu_pop");
        QCOMPARE(h_->Scalar("select remind_switch from table_set"), std::string("1"));
    }

    // Capture starts on (shortcut is 1), so one click turns it off in memory and in table_set, and
    // the label follows.
    void captureItemTogglesScreenWordCapture() {
        Choose("menu_off");
        QCOMPARE(h_->Hub().Settings().shortcut, 0);
        QCOMPARE(h_->Scalar("select shortcut from table_set"), std::string("0"));
        QCOMPARE(Label("menu_off"), QStringLiteral("屏幕取词: 关(Ctrl+F10)"));
    }

    // With no device attached, the item only shows a notice and rec_auto stays 0.
    void autoRecordNeedsABoxAndFollowsItsAnswer() {
        Choose("menu_auto_rec");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先连接设备后在设置自动录音"));
        QCOMPARE(h_->Hub().Settings().rec_auto, 0);

        // Once a box is plugged and ready, the click sends the box a frame. The setting and the
        // label change only when the box answers with its own frame.
        auto box = h_->PlugReady();
        Choose("menu_auto_rec");
        // WaitFrames waits until a frame has reached the box, and back() takes the latest one.
        QCOMPARE(h_->WaitFrames(box, 1).back(), ShortFrame(0xA2));
        QCOMPARE(Label("menu_auto_rec"), QStringLiteral("自动录音：关"));  // not before the box agrees
        h_->Receive(box, ShortFrame(0xA4));
        QCOMPARE(h_->Hub().Settings().rec_auto, 1);
        QCOMPARE(Label("menu_auto_rec"), QStringLiteral("自动录音：开"));
    }

    // With no account, the lock item only shows a notice and the lock layer stays hidden.
    void lockWithoutAccountSaysSo() {
        Choose("menu_lock");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先注册账号，才能锁定Tovrilka"));
        QVERIFY(h_->Child("VLayoutLock")->isHidden());
    }

    // The columns are the menu item's object name, the object name of the top-level window it
    // should open, and that window's title.
    void itemsOpenTheirDialogs_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::newRow("prefix") << "menu_prefix"
                                << "CSettingPrefix"
                                << "出局号设置";
        QTest::newRow("area code") << "menu_areacode"
                                   << "CSettingAreaCode"
                                   << "本地区号设置";
        QTest::newRow("ip") << "menu_ip"
                            << "CSettingIP"
                            << "IP设置";
        QTest::newRow("proxy") << "menu_proxy"
                               << "CSettingProxy"
                               << "代理设置";
        QTest::newRow("system") << "menu_system"
                                << "CSettingSystem"
                                << "配置管理系统信息";
        QTest::newRow("webhooks") << "menu_webhooks"
                                  << "CSettingWebhooks"
                                  << "Webhook设置";
        QTest::newRow("upgrade") << "menu_upgrade"
                                 << "CSettingGrade"
                                 << "固件升级";
        QTest::newRow("exit") << "menu_exit"
                              << "CSettingExit"
                              << "退出程序";
        QTest::newRow("update") << "menu_update"
                                << "CSettingUpdate"
                                << "版本更新";
        QTest::newRow("feedback") << "menu_feedback"
                                  << "CSettingFeedback"
                                  << "意见反馈";
    }
    void itemsOpenTheirDialogs() {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        // Item names are plain ASCII object names, so a Latin-1 conversion keeps them unchanged.
        Choose(item.toLatin1().constData());
        QWidget* w = UiHarness::TopWindow(dialog);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), title);
        // Every dialog is placed 250 right and 150 down from the main window's top-left corner. A
        // window at (509, 224), for example, puts the dialog at (759, 374).
        QCOMPARE(w->pos(), h_->Window().geometry().topLeft() + QPoint(250, 150));
    }

    // Without an about page of its own, "关于我们" shows the program's about dialog.
    void aboutWithoutAddressShowsVersionLicenceLibrariesAndData() {
        // The catcher collects the URLs handed to the browser while it lives. An empty list later
        // proves that no page was opened.
        UrlCatcher browser;
        Choose("menu_about");
        // The guarded pointer becomes null if the dialog is deleted, so the final check holds
        // whether Esc deletes the dialog or only hides it.
        QPointer<QWidget> about = UiHarness::TopWindow(QStringLiteral("CAboutDialog"));
        QVERIFY(about);
        QCOMPARE(about->windowTitle(), QStringLiteral("关于Tovrilka拨号"));
        QVERIFY(about->findChild<QLabel*>("labelVersion")->text().contains(QStringLiteral("1.3.3")));
        QVERIFY(about->findChild<QLabel*>("labelLicence")->text().contains(QStringLiteral("Apache-2.0")));
        const QString details = about->findChild<QTextBrowser*>("aboutText")->toPlainText();
        // Every listed library and licence name must appear in the details text. The failure
        // message names the one that is missing.
        for (const char* named :
             {"Qt 6", "SQLite", "LAME", "mpg123", "libphonenumber", "query-mobile-phone-area", "Unihan",
              "LGPL-3.0-only", "MIT", "Unicode-DFS-2016", "THIRD-PARTY-NOTICES"}) {
            QVERIFY2(details.contains(QString::fromUtf8(named)), named);
        }
        // The details also show the version string of the Qt library that is actually running.
        QVERIFY(details.contains(QString::fromLatin1(qVersion())));
        QCOMPARE(h_->NoticeText(), QString());
        QVERIFY(browser.urls.isEmpty());
        // A second click must bring up the same dialog rather than a second one.
        Choose("menu_about");  // one dialog at most
        QCOMPARE(UiHarness::Windows(QStringLiteral("CAboutDialog"), false).size(), 1);
        // The OK button is the dialog's default button, so Enter activates it.
        QVERIFY(qobject_cast<QPushButton*>(about->findChild<QAbstractButton*>("btnOk"))->isDefault());
        QTest::keyClick(about, Qt::Key_Escape);  // a dialog's rules: Esc closes it
        QVERIFY(!about || !about->isVisible());
    }

    // The demo plays a few calls at its start; another comes from the menu or with F9, and
    // outside the demo neither is there.
    void theDemoOffersAnotherCallFromTheMenuAndF9() {
        CDuiMenu* menu = OpenMenu();
        QVERIFY(menu);
        QVERIFY(!menu->Item("menu_demo_call"));
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The callback counts how often a demo call is asked for. Reading the label must not
        // count, while a menu click and F9 count once each.
        int asked = 0;
        h_->Shell().SetDemoCall([&] { ++asked; });
        QCOMPARE(Label("menu_demo_call"), QStringLiteral("演示来电 (F9)"));
        QCOMPARE(asked, 0);
        Choose("menu_demo_call");
        QCOMPARE(asked, 1);
        // F9 reaches the window only while it is active, so the test waits for activation first.
        h_->Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h_->Window()));
        QTest::keyClick(&h_->Window(), Qt::Key_F9);
        QCOMPARE(asked, 2);
    }

    void aboutWithAddressOpensThePageInTheBrowser() {
        UrlCatcher browser;
        // With an address under [web] about in the ini file, the item sends exactly that URL to
        // the browser and opens no dialog.
        h_->Hub().Ini().SetValue(u"web", u"about", u"https://www.example.com/about");
        Choose("menu_about");
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/about"))});
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CAboutDialog")));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::MainMenuTest)
#include "tst_main_menu.moc"

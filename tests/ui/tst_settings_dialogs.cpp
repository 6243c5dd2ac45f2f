// The settings dialogs: the one-instance rule (with the shared prefix and area-code slot), the
// proxy port edit, what each dialog saves or sends to the box, the number lookup, the
// management-system dialog and the firmware upgrade dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>

#include "ui/desktop_app.h"
#include "ui/dialog_rules.h"
#include "ui/dialog_slots.h"
#include "ui/notice_box.h"
#include "ui/setting_base.h"
#include "ui_harness.h"

namespace tvk::test {

// Each test function gets a fresh harness from init() and loses it in cleanup(). Dialogs are
// reached only through the shell and found again by object name, so each check goes through the
// same path a user's click would take.
class SettingsDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // Asks the shell to open the dialog, lets the event loop show it, then finds the top-level
    // window whose object name belongs to that kind; the name table is the only link between a
    // DialogKind and the window the tests inspect.
    QWidget* Open(DialogKind kind) {
        h_->Shell().OpenDialog(kind);
        QCoreApplication::processEvents();
        static const std::map<DialogKind, QString> names = {
            {DialogKind::kPrefix, "CSettingPrefix"}, {DialogKind::kAreaCode, "CSettingAreaCode"},
            {DialogKind::kIp, "CSettingIP"},         {DialogKind::kProxy, "CSettingProxy"},
            {DialogKind::kQuery, "CSettingQuery"},   {DialogKind::kSystem, "CSettingSystem"},
            {DialogKind::kExit, "CSettingExit"},     {DialogKind::kUpgrade, "CSettingGrade"}};
        return UiHarness::TopWindow(names.at(kind));
    }
    // After the click, the deferred deletes are delivered at once. A dialog that closes itself
    // with deleteLater is then already gone when Count looks for it.
    static void Click(QWidget* dialog, const char* name) {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clears first so the typed text replaces the field's content rather than adding to it; the
    // keys go through the field's own checks, as a user's would.
    static void Type(QWidget* dialog, const char* edit, const QString& text) {
        auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(edit));
        QVERIFY2(field, edit);
        field->clear();
        QTest::keyClicks(field, text);
    }
    // Counts windows with this object name. The prefix/area-code and the open-once tests rely on
    // it to see that no second dialog was made.
    static int Count(const char* name) { return UiHarness::Windows(QString::fromLatin1(name), false).size(); }
    // The box the program talks to in the tests that send or expect frames; Receive feeds it
    // replies and WaitFrames and Count read what the program wrote to it.
    std::shared_ptr<WireBox> QuietBox() { return h_->PlugReady(); }

  private slots:
    // A new harness for each run keeps settings, database rows, the ini file and open windows from
    // one test out of the next.
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    // The port edit refuses any keystroke that would take the number past 65535. Typing "70000"
    // stops at "7000", because the last "0" would make 70000; "65536" stops at "6553". 65535
    // itself and 8080 go in whole.
    void proxyPortEdit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("70000") << "70000"
                               << "7000";
        QTest::newRow("65536") << "65536"
                               << "6553";
        QTest::newRow("65535") << "65535"
                               << "65535";
        QTest::newRow("8080") << "8080"
                              << "8080";
        QTest::newRow("99999") << "99999"
                               << "9999";
    }
    void proxyPortEdit() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget* dialog = Open(DialogKind::kProxy);
        QVERIFY(dialog);
        Type(dialog, "editProxyIp", "10.0.0.2");
        Type(dialog, "editProxyPort", typed);
        // The edit shows the shortened text as soon as it is typed; OK is not needed for the cut.
        QCOMPARE(dialog->findChild<QLineEdit*>("editProxyPort")->text(), shown);
        Click(dialog, "btnOK");
        // The saved port is the shown text, both in the in-memory settings and in table_set, where
        // the SQL joins address and port into one string to check both columns at once.
        QCOMPARE(QString::fromStdU16String(h_->Hub().Settings().proxy_port), shown);
        QCOMPARE(h_->Scalar("select proxy_ip || ':' || proxy_port from table_set"),
                 "10.0.0.2:" + shown.toStdString());
        QCOMPARE(Count("CSettingProxy"), 0);
    }

    void ipDialogOpensOnceAndItsSwitchSavesAtOnce() {
        QWidget* dialog = Open(DialogKind::kIp);
        QVERIFY(dialog);
        // A second request for an open dialog returns false and makes no new window; Count
        // confirms one stays.
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kIp));
        QCOMPARE(Count("CSettingIP"), 1);

        auto* toggle = dialog->findChild<QAbstractButton*>("switchButton");
        // The switch's label flips with each click, and the new state is written to ip_switch
        // straight away, without the save button and without closing the dialog.
        QCOMPARE(toggle->text(), QStringLiteral("关闭"));
        Click(dialog, "switchButton");
        QCOMPARE(toggle->text(), QStringLiteral("打开"));
        QCOMPARE(h_->Scalar("select ip_switch from table_set"), std::string("1"));
        QCOMPARE(Count("CSettingIP"), 1);  // the dialog stays

        Type(dialog, "editIpPrefix", "17951");
        // Save writes the prefix and closes the dialog, unlike the switch.
        Click(dialog, "saveButton");
        QCOMPARE(h_->Scalar("select ip_no from table_set"), std::string("17951"));
        QCOMPARE(Count("CSettingIP"), 0);

        // Closed with its close box, a typed prefix is dropped; the switch shows the saved state.
        dialog = Open(DialogKind::kIp);
        // On reopening, both the switch label and the prefix field are filled from what was saved.
        QCOMPARE(dialog->findChild<QAbstractButton*>("switchButton")->text(), QStringLiteral("打开"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editIpPrefix")->text(), QStringLiteral("17951"));
        Type(dialog, "editIpPrefix", "12593");
        // The close box drops the typed 12593; table_set still holds 17951.
        Click(dialog, "btnClosed");
        QCOMPARE(h_->Scalar("select ip_no from table_set"), std::string("17951"));
    }

    // Prefix and area code share one dialog slot. While either is open, neither kind opens again,
    // and the other opens only after the first has closed.
    void prefixAndAreaCodeShareOneSlot() {
        QVERIFY(Open(DialogKind::kPrefix));
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kAreaCode));
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kPrefix));
        QCOMPARE(Count("CSettingAreaCode"), 0);
        QCOMPARE(Count("CSettingPrefix"), 1);
        Click(UiHarness::TopWindow("CSettingPrefix"), "btnClosed");
        QVERIFY(Open(DialogKind::kAreaCode));
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kPrefix));
        QCOMPARE(Count("CSettingPrefix"), 0);
    }

    // The box stores the text; the setting follows only the box's confirmation.
    void areaCodeAndPrefixGoThroughTheBox_data() {
        // Per row: which dialog, the text typed, the frame the program must send, the box's reply
        // to feed back, and the table_set column that ends up holding the text.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QString>("column");
        QTest::newRow("area code 010")
            << int(DialogKind::kAreaCode) << "010" << QByteArray::fromHex("a56007303130 55")
            << QByteArray::fromHex("a5640700010055") << "ccode";
        // An empty field is still sent, and after the reply the column is cleared.
        QTest::newRow("empty area code")
            << int(DialogKind::kAreaCode) << "" << QByteArray::fromHex("a560050055")
            << QByteArray::fromHex("a564050755") << "ccode";
        QTest::newRow("prefix 9") << int(DialogKind::kPrefix) << "9" << QByteArray::fromHex("a550053955")
                                  << QByteArray::fromHex("a554050955") << "fcode";
    }
    void areaCodeAndPrefixGoThroughTheBox() {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, echo);
        QFETCH(QString, column);
        // The two frames received before the dialog opens set the stored values, so "before" is
        // known and differs from what is typed.
        auto box = QuietBox();
        h_->Receive(box, FixedBytes("a5640700020055"));  // the box holds the area code 020 now
        h_->Receive(box, FixedBytes("a554050055"));      // and no outside-line prefix
        QWidget* dialog = Open(static_cast<DialogKind>(kind));
        QVERIFY(dialog);
        const std::string before = h_->Scalar("select " + column.toStdString() + " from table_set");
        // The dialog opens filled with the value now in the table.
        QCOMPARE(dialog->findChild<QLineEdit*>("editValue")->text().toStdString(), before);
        Type(dialog, "editValue", typed);
        Click(dialog, "btnOK");
        // OK closes the dialog at once, before any reply from the box.
        QCOMPARE(Count(kind == int(DialogKind::kPrefix) ? "CSettingPrefix" : "CSettingAreaCode"), 0);
        QCOMPARE(h_->WaitFrames(box, 1).back(), Bytes(frame.begin(), frame.end()));
        // Until the box answers, the column keeps its old value; only the echo fed in next changes
        // it to the typed text.
        QCOMPARE(h_->Scalar("select " + column.toStdString() + " from table_set"), before);
        h_->Receive(box, Bytes(echo.begin(), echo.end()));
        QCOMPARE(h_->Scalar("select " + column.toStdString() + " from table_set"), typed.toStdString());
    }

    // The lookup ignores the blanks typed inside the number. It shows location and area code on
    // two lines; with an empty field, the result label shows the placeholder's prompt.
    void numberLookupShowsLocationAndAreaCode() {
        QWidget* dialog = Open(DialogKind::kQuery);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("editNumber")->placeholderText(),
                 QStringLiteral("请输入号码"));
        Type(dialog, "editNumber", "138 0013 8000");
        Click(dialog, "btnQuery");
        QCOMPARE(dialog->findChild<QLabel*>("labelResult")->text(),
                 QStringLiteral("归属地：移动|北京\n区号：010"));
        Type(dialog, "editNumber", "");
        Click(dialog, "btnQuery");
        QCOMPARE(dialog->findChild<QLabel*>("labelResult")->text(), QStringLiteral("请输入号码"));
    }

    // The management system's address, port and user id live in the ini file's mgmt section, not
    // in table_set.
    void managementSystemIsKeptInTheIniFile() {
        QWidget* dialog = Open(DialogKind::kSystem);
        QVERIFY(dialog);
        // 300 is no valid octet. The save is refused with the status message, and the ini keeps
        // its empty address.
        Type(dialog, "editIp", "300.1.1.1");
        Click(dialog, "btnSave");
        QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QStringLiteral("请输入正确的IP地址"));
        QVERIFY(h_->Hub().Ini().GetValue(u"mgmt", u"ip").empty());

        Type(dialog, "editIp", "192.168.1.20");
        Type(dialog, "editPort", "9090");
        Type(dialog, "editUserId", "u42");
        Click(dialog, "btnSave");
        // A valid save closes the dialog and writes all three fields.
        QCOMPARE(Count("CSettingSystem"), 0);
        QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"ip"), std::u16string(u"192.168.1.20"));
        QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"port"), std::u16string(u"9090"));
        QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"userid"), std::u16string(u"u42"));

        // Reopening fills the fields from the ini; cancel then drops the changed user id.
        dialog = Open(DialogKind::kSystem);
        QCOMPARE(dialog->findChild<QLineEdit*>("editIp")->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editPort")->text(), QStringLiteral("9090"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editUserId")->text(), QStringLiteral("u42"));
        Type(dialog, "editUserId", "other");
        Click(dialog, "btnCancel");
        QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"userid"), std::u16string(u"u42"));
    }

    // The link takes IPv4 connections and compares the peer's dotted address, so only what it can
    // match is saved: an IPv4-mapped address as its IPv4 form, other IPv6 addresses refused.
    void managementAddressIsOneTheLinkCanMatch_data() {
        QTest::addColumn<QString>("typed");
        // A "-" marks a refused address: the dialog stays, shows the IP error and keeps the
        // earlier value. Any other value is what the ini must hold after saving.
        QTest::addColumn<QString>("saved");  // "-": refused, nothing saved
        QTest::newRow("ipv4") << "10.0.0.7"
                              << "10.0.0.7";
        QTest::newRow("ipv4 with blanks") << " 10.0.0.7 "
                                          << "10.0.0.7";
        QTest::newRow("ipv4-mapped") << "::ffff:10.0.0.7"
                                     << "10.0.0.7";
        QTest::newRow("ipv4-mapped upper case") << "::FFFF:10.0.0.7"
                                                << "10.0.0.7";
        QTest::newRow("ipv6 loopback") << "::1"
                                       << "-";
        QTest::newRow("ipv6") << "2001:db8::5"
                              << "-";
        QTest::newRow("link-local ipv6") << "fe80::1"
                                         << "-";
        // An empty field is accepted and clears the stored address.
        QTest::newRow("empty clears") << ""
                                      << "";
    }
    void managementAddressIsOneTheLinkCanMatch() {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        // A known address is stored first, so a refusal, which keeps it, can be told apart from a
        // save that clears it.
        h_->Hub().Ini().SetValue(u"mgmt", u"ip", u"192.168.1.20");
        QWidget* dialog = Open(DialogKind::kSystem);
        QVERIFY(dialog);
        Type(dialog, "editIp", typed);
        Click(dialog, "btnSave");
        if (saved == "-") {
            QCOMPARE(Count("CSettingSystem"), 1);
            QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QStringLiteral("请输入正确的IP地址"));
            QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"ip"), std::u16string(u"192.168.1.20"));
        } else {
            QCOMPARE(Count("CSettingSystem"), 0);
            QCOMPARE(h_->Hub().Ini().GetValue(u"mgmt", u"ip"), saved.toStdU16String());
        }
    }

    // The upgrade dialog is the one kind the shell can also be asked about directly, through
    // IsUpgradeDialogOpen, which stays true until the dialog is closed.
    void upgradeDialogStartsAndShowsProgressAndResult() {
        auto box = QuietBox();
        QWidget* dialog = Open(DialogKind::kUpgrade);
        QVERIFY(dialog);
        QVERIFY(h_->Shell().IsUpgradeDialogOpen());
        auto* status = dialog->findChild<QLabel*>("labelStatus");
        QCOMPARE(status->text(), QStringLiteral("等待升级"));
        QCOMPARE(dialog->findChild<QLabel*>("labelHint1")->text(),
                 QStringLiteral("1、固件升级过程请勿断电。"));
        QCOMPARE(dialog->findChild<QLabel*>("labelHint2")->text(), QStringLiteral("2、当前版本: "));

        // Start with no file chosen only shows the file prompt. The short wait gives any frame
        // time to arrive, and the box must have received none.
        Click(dialog, "btnStart");
        QCOMPARE(status->text(), QStringLiteral("请选择正确的升级文件"));
        QTest::qWait(50);
        QCOMPARE(box->Count(), size_t(0));  // nothing was asked of the box

        const std::string file = h_->Documents() + "/image.hex";
        {
            std::ofstream out(file, std::ios::binary);
            for (int i = 0; i < 4; ++i)
                out << "A5C" << i << "\r\n";
        }
        Type(dialog, "editPath", QString::fromStdString(file));
        Click(dialog, "btnStart");
        // Start first sends one short frame and waits. Only after the box's reply go the four
        // lines out, for five frames in all, with the status showing progress.
        QCOMPARE(h_->WaitFrames(box, 1)[0], ShortFrame(0xB2));
        h_->Receive(box, ShortFrame(0xB9));  // the box is ready: the lines go out with progress
        QVERIFY(h_->WaitFor([&] { return box->Count() == 5; }));
        QVERIFY(h_->WaitFor([&] { return status->text() == QStringLiteral("固件升级中:75%"); }));
        // A further reply from the box turns the status to the success text.
        h_->Receive(box, ShortFrame(0xB6));
        QCOMPARE(status->text(), QStringLiteral("固件升级成功"));

        // Opening it again brings back the same dialog.
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kUpgrade));
        QCOMPARE(Count("CSettingGrade"), 1);
        Click(dialog, "btnClosed");
        QVERIFY(!h_->Shell().IsUpgradeDialogOpen());
    }

    // Every dialog belongs to the main window, takes the keyboard on its first field (the exit
    // dialog, which has none, on its default button), shows a line around itself, and closes on Esc.
    void dialogRules_data() {
        // Per dialog: the object name of the widget that must get the keyboard, and of the button
        // Enter presses.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("prefix") << int(DialogKind::kPrefix) << "editValue"
                                << "btnOK";
        QTest::newRow("area code") << int(DialogKind::kAreaCode) << "editValue"
                                   << "btnOK";
        QTest::newRow("ip") << int(DialogKind::kIp) << "editIpPrefix"
                            << "saveButton";
        QTest::newRow("proxy") << int(DialogKind::kProxy) << "editProxyIp"
                               << "btnOK";
        QTest::newRow("query") << int(DialogKind::kQuery) << "editNumber"
                               << "btnQuery";
        QTest::newRow("system") << int(DialogKind::kSystem) << "editIp"
                                << "btnSave";
        // The exit dialog has no field, so its first focus and its default button are the same
        // button.
        QTest::newRow("exit") << int(DialogKind::kExit) << "btnExit"
                              << "btnExit";
        QTest::newRow("upgrade") << int(DialogKind::kUpgrade) << "editPath"
                                 << "btnStart";
    }
    // The main window is made active first so the dialog can take activation from it; QTRY waits
    // for the window system to hand it over.
    void dialogRules() {
        QFETCH(int, kind);
        QFETCH(QString, first);
        QFETCH(QString, defaultButton);
        ActivateMainWindow();
        QWidget* dialog = Open(DialogKind(kind));
        QVERIFY(dialog);
        // The name is read now because the dialog may be deleted after Esc, and the wait below
        // looks only by name.
        const QString name = dialog->objectName();
        QCOMPARE(dialog->parentWidget(), &h_->Window());
        QVERIFY(dialog->windowHandle());
        // Besides the widget parent, the native window must be transient for the main window's,
        // which keeps it above the main window.
        QCOMPARE(dialog->windowHandle()->transientParent(), h_->Window().windowHandle());
        QTRY_VERIFY(dialog->isActiveWindow());
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), first);
        QVERIFY(DefaultButton(dialog));
        QCOMPARE(DefaultButton(dialog)->objectName(), defaultButton);
        // The line around it, down the sides and across the title bar, in the frame's blue.
        const QImage image = dialog->grab().toImage();
        for (const QPoint& p : {QPoint(0, image.height() / 2), QPoint(image.width() - 1, image.height() / 2),
                                QPoint(image.width() / 2, 0), QPoint(image.width() / 2, image.height() - 1)})
            QCOMPARE(image.pixelColor(p), QColor(0x1f, 0x6f, 0xc5));
        // Esc goes to the focused widget, whichever the dialog chose, and must close the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(UiHarness::WaitFor([&] { return Count(name.toLatin1().constData()) == 0; }));
    }

    void enterPressesTheDefaultButtonAndEscClosesWithoutSaving() {
        ActivateMainWindow();
        QWidget* dialog = Open(DialogKind::kProxy);
        QTRY_VERIFY(dialog->isActiveWindow());
        // The typed text goes to whatever has focus, which must be the proxy address field, the
        // dialog's first field.
        QTest::keyClicks(QApplication::focusWidget(), "10.0.0.9");
        Type(dialog, "editProxyPort", "3128");
        QTest::keyClick(dialog->findChild<QLineEdit*>("editProxyPort"), Qt::Key_Return);
        QVERIFY(UiHarness::WaitFor([&] { return Count("CSettingProxy") == 0; }));
        QCOMPARE(h_->Scalar("select proxy_ip || ':' || proxy_port from table_set"),
                 std::string("10.0.0.9:3128"));

        // Esc leaves the saved value alone.
        dialog = Open(DialogKind::kProxy);
        QTRY_VERIFY(dialog->isActiveWindow());
        Type(dialog, "editProxyPort", "8888");
        // Esc closes without saving, so the port stays 3128 and not 8888.
        QTest::keyClick(dialog->findChild<QLineEdit*>("editProxyPort"), Qt::Key_Escape);
        QVERIFY(UiHarness::WaitFor([&] { return Count("CSettingProxy") == 0; }));
        QCOMPARE(h_->Scalar("select proxy_port from table_set"), std::string("3128"));

        // A field that acts on Enter itself keeps it: the lookup runs and the dialog stays.
        dialog = Open(DialogKind::kQuery);
        QTRY_VERIFY(dialog->isActiveWindow());
        Type(dialog, "editNumber", "13800138000");
        // The keypad's Enter acts like Return here. The lookup field uses it to run the query, so
        // the result shows and the dialog does not close.
        QTest::keyClick(dialog->findChild<QLineEdit*>("editNumber"), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialog->findChild<QLabel*>("labelResult")->text(),
                 QStringLiteral("归属地：移动|北京\n区号：010"));
        QCOMPARE(Count("CSettingQuery"), 1);

        // Enter on a focused button presses that button, not the default one.
        QWidget* exit = Open(DialogKind::kExit);
        QTRY_VERIFY(exit->isActiveWindow());
        auto* cancel = exit->findChild<QPushButton*>("btnCancel");
        // With Cancel focused, Return presses Cancel. The dialog closes and the program's loop
        // goes on.
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(UiHarness::WaitFor([&] { return Count("CSettingExit") == 0; }));
        QVERIFY(!h_->Loop().ended());
        ActivateMainWindow();
        exit = Open(DialogKind::kExit);
        QTRY_VERIFY(exit->isActiveWindow());
        // Opened again, the exit dialog puts focus on its exit button; Return there ends the loop.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnExit"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(h_->Loop().ended());
    }

    void noticeBoxClosesWithEnter() {
        ActivateMainWindow();
        // The notice is shown through the hub, and the main window hands back the single box it
        // uses.
        h_->Hub().Notice(u"拨号盒未连接");
        CMessageBox* box = h_->Window().NoticeBox();
        QTRY_VERIFY(box->isActiveWindow());
        QCOMPARE(box->windowHandle()->transientParent(), h_->Window().windowHandle());
        // Return on the box's focused button hides it; the box is hidden, not deleted, so the
        // pointer stays good for the check.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!box->isVisible());
    }

    // A notice in answer to the user takes the keyboard: also when an older notice is still open
    // behind the main window, and when the window that had the keyboard (a file chooser) has just
    // closed and none of the program's windows has it yet.
    void aNoticeInAnswerToTheUserTakesTheKeyboard() {
        ActivateMainWindow();
        h_->Hub().Notice(u"导入失败");
        CMessageBox* box = h_->Window().NoticeBox();
        QTRY_VERIFY(box->isActiveWindow());
        // Activating the main window puts it in front of the notice, but does not close the
        // notice.
        ActivateMainWindow();  // the user goes on in the main window; the old notice stays open
        QVERIFY(box->isVisible());
        // A second notice reuses the open box: it replaces the text, takes activation back and
        // puts focus on OK.
        h_->Hub().Notice(u"文件格式不正确");
        QTRY_VERIFY(box->isActiveWindow());
        QCOMPARE(box->Text(), QStringLiteral("文件格式不正确"));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("btnOK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!box->isVisible());

        ActivateMainWindow();
        QTest::mouseClick(&h_->Window(), Qt::LeftButton, {}, QPoint(300, 300));
        // No window of the program is active now, as after a file chooser has closed; the next
        // notice must still take activation.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        h_->Hub().Notice(u"导入失败");
        QTRY_VERIFY(box->isActiveWindow());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!box->isVisible());
    }

    // Per row: the address and port typed, the field that must get focus back, and the status
    // message.
    void managementDialogRefusesWhatTheLinkCannotUse_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("port 0") << "192.168.1.20"
                                << "0"
                                << "editPort"
                                << "请输入1-65535之间的端口号";
        QTest::newRow("port 70000") << "192.168.1.20"
                                    << "70000"
                                    << "editPort"
                                    << "请输入1-65535之间的端口号";
        QTest::newRow("address of three parts") << "192.168.1"
                                                << "9090"
                                                << "editIp"
                                                << "请输入正确的IP地址";
    }
    void managementDialogRefusesWhatTheLinkCannotUse() {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, field);
        QFETCH(QString, message);
        ActivateMainWindow();
        QWidget* dialog = Open(DialogKind::kSystem);
        QTRY_VERIFY(dialog->isActiveWindow());
        Type(dialog, "editIp", ip);
        Type(dialog, "editPort", port);
        // Unlike the proxy dialog, this port field keeps 0 and 70000 as typed; the range is
        // checked only on save.
        QCOMPARE(dialog->findChild<QLineEdit*>("editPort")->text(), port);
        Click(dialog, "btnSave");
        auto* status = dialog->findChild<QLabel*>("labelStatus");
        QCOMPARE(status->text(), message);
        // An error shows in the status label through its error property and its red text colour.
        QCOMPARE(status->property("error").toBool(), true);
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(0xed, 0x40, 0x14));
        // Focus goes back to the field at fault, so the user can fix it at once.
        QCOMPARE(QApplication::focusWidget()->objectName(), field);
        QCOMPARE(Count("CSettingSystem"), 1);
        // A refusal writes neither address nor port; the harness starts with an empty mgmt
        // section.
        QVERIFY(h_->Hub().Ini().GetValue(u"mgmt", u"ip").empty());
        QVERIFY(h_->Hub().Ini().GetValue(u"mgmt", u"port").empty());
    }

    // The labelled fields of a dialog start at one left edge.
    void fieldsLineUp_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("system") << int(DialogKind::kSystem)
                                << QStringList{"editIp", "editPort", "editUserId"};
        QTest::newRow("proxy") << int(DialogKind::kProxy) << QStringList{"editProxyIp", "editProxyPort"};
        QTest::newRow("ip") << int(DialogKind::kIp) << QStringList{"switchButton", "editIpPrefix"};
    }
    // Each field's top-left corner is mapped into dialog coordinates and its x stored in a set.
    // One entry means all fields share one left edge.
    void fieldsLineUp() {
        QFETCH(int, kind);
        QFETCH(QStringList, fields);
        QWidget* dialog = Open(DialogKind(kind));
        QVERIFY(dialog);
        QSet<int> lefts;
        for (const QString& name : fields) {
            auto* w = dialog->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            lefts.insert(w->mapTo(dialog, QPoint(0, 0)).x());
        }
        QCOMPARE(lefts.size(), 1);
    }

    // Qt's own dialogs speak the program's language, Chinese (the user's variant of it where the
    // locale is a Chinese one).
    void programLocale_data() {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("program");
        QTest::newRow("English") << "en_US"
                                 << "zh_CN";
        QTest::newRow("German") << "de_DE"
                                << "zh_CN";
        QTest::newRow("mainland China") << "zh_CN"
                                        << "zh_CN";
        QTest::newRow("Taiwan") << "zh_TW"
                                << "zh_TW";
    }
    void programLocale() {
        QFETCH(QString, system);
        QFETCH(QString, program);
        QCOMPARE(ProgramLocale(QLocale(system)).name(), program);
    }

    // The upgrade dialog's file chooser: in Chinese (Qt's translations are loaded, and the texts
    // they lack are the program's own), starting in the documents folder.
    void fileChooserSpeaksChineseAndStartsInTheDocumentsFolder() {
        // Qt's own translation for the file dialog's Open button must be loaded and Chinese. The
        // folder text checks a string the program supplies itself.
        const QString open = QCoreApplication::translate("QFileDialog", "&Open");
        QVERIFY2(open.contains(QStringLiteral("打开")), qPrintable(open));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                 QStringLiteral("文件夹"));
        QWidget* dialog = Open(DialogKind::kUpgrade);
        QVERIFY(dialog);
        QString folder, button, title;
        QStringList filters;
        // The chooser is modal, and the click below does not return while it is open. A timer
        // polls every 20 ms for the active modal widget, reads what the test needs and rejects the
        // chooser, which lets the click return.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            folder = chooser->directory().absolutePath();
            title = chooser->windowTitle();
            filters = chooser->nameFilters();
            if (auto* box = chooser->findChild<QDialogButtonBox*>())
                button = box->button(QDialogButtonBox::Open)->text();
            poll.stop();
            chooser->reject();
        });
        poll.start(20);
        // Returns only after the timer has rejected the chooser, so the values read are all in
        // place for the checks.
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("btnImport"), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("导入文件"));
        QCOMPARE(filters, QStringList{QStringLiteral("全部文件 (*)")});
        QCOMPARE(folder, QDir(QString::fromStdString(h_->Documents())).absolutePath());
        QCOMPARE(button, open);
        // A rejected chooser leaves the path field empty.
        QVERIFY(dialog->findChild<QLineEdit*>("editPath")->text().isEmpty());
    }

  private:
    // The window system activates windows on its own time, so the wait makes sure the main window
    // is active before a dialog tries to take activation from it.
    void ActivateMainWindow() {
        h_->Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h_->Window()));
    }
    // Turns a hex text into the byte vector that Receive and the frame checks take.
    static Bytes FixedBytes(const char* hex) {
        const QByteArray b = QByteArray::fromHex(hex);
        return Bytes(b.begin(), b.end());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::SettingsDialogsTest)
#include "tst_settings_dialogs.moc"

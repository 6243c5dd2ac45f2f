// The settings dialogs: the one-instance rule (with the shared prefix and area-code slot), the
// proxy port edit, what each dialog saves or sends to the box, the number lookup, the
// management-system dialog and the firmware upgrade dialog.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <fstream>

#include "ui/dialog_slots.h"
#include "ui/setting_base.h"
#include "ui_harness.h"

namespace tvk::test {

class SettingsDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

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
    static void Click(QWidget* dialog, const char* name) {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Type(QWidget* dialog, const char* edit, const QString& text) {
        auto* field = dialog->findChild<QLineEdit*>(QString::fromLatin1(edit));
        QVERIFY2(field, edit);
        field->clear();
        QTest::keyClicks(field, text);
    }
    static int Count(const char* name) { return UiHarness::Windows(QString::fromLatin1(name), false).size(); }
    std::shared_ptr<WireBox> QuietBox() { return h_->PlugReady(); }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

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
        QCOMPARE(dialog->findChild<QLineEdit*>("editProxyPort")->text(), shown);
        Click(dialog, "btnOK");
        QCOMPARE(QString::fromStdU16String(h_->Hub().Settings().proxy_port), shown);
        QCOMPARE(h_->Scalar("select proxy_ip || ':' || proxy_port from table_set"),
                 "10.0.0.2:" + shown.toStdString());
        QCOMPARE(Count("CSettingProxy"), 0);
    }

    void ipDialogOpensOnceAndItsSwitchSavesAtOnce() {
        QWidget* dialog = Open(DialogKind::kIp);
        QVERIFY(dialog);
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kIp));
        QCOMPARE(Count("CSettingIP"), 1);

        auto* toggle = dialog->findChild<QAbstractButton*>("switchButton");
        QCOMPARE(toggle->text(), QStringLiteral("关闭"));
        Click(dialog, "switchButton");
        QCOMPARE(toggle->text(), QStringLiteral("打开"));
        QCOMPARE(h_->Scalar("select ip_switch from table_set"), std::string("1"));
        QCOMPARE(Count("CSettingIP"), 1);  // the dialog stays

        Type(dialog, "editIpPrefix", "17951");
        Click(dialog, "saveButton");
        QCOMPARE(h_->Scalar("select ip_no from table_set"), std::string("17951"));
        QCOMPARE(Count("CSettingIP"), 0);

        // Closed with its close box, a typed prefix is dropped; the switch shows the saved state.
        dialog = Open(DialogKind::kIp);
        QCOMPARE(dialog->findChild<QAbstractButton*>("switchButton")->text(), QStringLiteral("打开"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editIpPrefix")->text(), QStringLiteral("17951"));
        Type(dialog, "editIpPrefix", "12593");
        Click(dialog, "btnClosed");
        QCOMPARE(h_->Scalar("select ip_no from table_set"), std::string("17951"));
    }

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
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("echo");
        QTest::addColumn<QString>("column");
        QTest::newRow("area code 010")
            << int(DialogKind::kAreaCode) << "010" << QByteArray::fromHex("a56007303130 55")
            << QByteArray::fromHex("a5640700010055") << "ccode";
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
        auto box = QuietBox();
        h_->Receive(box, FixedBytes("a5640700020055"));  // the box holds the area code 020 now
        h_->Receive(box, FixedBytes("a554050055"));      // and no outside-line prefix
        QWidget* dialog = Open(static_cast<DialogKind>(kind));
        QVERIFY(dialog);
        const std::string before = h_->Scalar("select " + column.toStdString() + " from table_set");
        QCOMPARE(dialog->findChild<QLineEdit*>("editValue")->text().toStdString(), before);
        Type(dialog, "editValue", typed);
        Click(dialog, "btnOK");
        QCOMPARE(Count(kind == int(DialogKind::kPrefix) ? "CSettingPrefix" : "CSettingAreaCode"), 0);
        QCOMPARE(h_->WaitFrames(box, 1).back(), Bytes(frame.begin(), frame.end()));
        QCOMPARE(h_->Scalar("select " + column.toStdString() + " from table_set"), before);
        h_->Receive(box, Bytes(echo.begin(), echo.end()));
        QCOMPARE(h_->Scalar("select " + column.toStdString() + " from table_set"), typed.toStdString());
    }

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

    void managementSystemIsKeptInTheIniFile() {
        QWidget* dialog = Open(DialogKind::kSystem);
        QVERIFY(dialog);
        Type(dialog, "editIp", "300.1.1.1");
        Click(dialog, "btnSave");
        QCOMPARE(dialog->findChild<QLabel*>("labelStatus")->text(), QStringLiteral("请输入正确的IP地址"));
        QVERIFY(h_->Hub().GetValue(u"mgmt", u"ip").empty());

        Type(dialog, "editIp", "192.168.1.20");
        Type(dialog, "editPort", "9090");
        Type(dialog, "editUserId", "u42");
        Click(dialog, "btnSave");
        QCOMPARE(Count("CSettingSystem"), 0);
        QCOMPARE(h_->Hub().GetValue(u"mgmt", u"ip"), std::u16string(u"192.168.1.20"));
        QCOMPARE(h_->Hub().GetValue(u"mgmt", u"port"), std::u16string(u"9090"));
        QCOMPARE(h_->Hub().GetValue(u"mgmt", u"userid"), std::u16string(u"u42"));

        dialog = Open(DialogKind::kSystem);
        QCOMPARE(dialog->findChild<QLineEdit*>("editIp")->text(), QStringLiteral("192.168.1.20"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editPort")->text(), QStringLiteral("9090"));
        QCOMPARE(dialog->findChild<QLineEdit*>("editUserId")->text(), QStringLiteral("u42"));
        Type(dialog, "editUserId", "other");
        Click(dialog, "btnCancel");
        QCOMPARE(h_->Hub().GetValue(u"mgmt", u"userid"), std::u16string(u"u42"));
    }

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
        QCOMPARE(h_->WaitFrames(box, 1)[0], ShortFrame(0xB2));
        h_->Receive(box, ShortFrame(0xB9));  // the box is ready: the lines go out with progress
        QVERIFY(h_->WaitFor([&] { return box->Count() == 5; }));
        QVERIFY(h_->WaitFor([&] { return status->text() == QStringLiteral("固件升级中:75%"); }));
        h_->Receive(box, ShortFrame(0xB6));
        QCOMPARE(status->text(), QStringLiteral("固件升级成功"));

        // Opening it again brings back the same dialog.
        QVERIFY(!h_->Shell().OpenDialog(DialogKind::kUpgrade));
        QCOMPARE(Count("CSettingGrade"), 1);
        Click(dialog, "btnClosed");
        QVERIFY(!h_->Shell().IsUpgradeDialogOpen());
    }

  private:
    static Bytes FixedBytes(const char* hex) {
        const QByteArray b = QByteArray::fromHex(hex);
        return Bytes(b.begin(), b.end());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::SettingsDialogsTest)
#include "tst_settings_dialogs.moc"

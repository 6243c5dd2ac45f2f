// The cloud account on the desktop: the account window's panels, limits and tips, a log-in that
// shows the nickname, log-out, the busy indicator of a backup, and the version and feedback
// dialogs. The service is a socket that answers what each test queues. (No raw string literals
// here: moc loses its way in them.)
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/cloud_account.h"
#include "common/text.h"
#include "support/raw_http_server.h"
#include "ui/dialog_slots.h"
#include "ui/notice_box.h"
#include "ui/setting_base.h"
#include "ui_harness.h"

namespace tvk::test {

class CloudAccountTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;
    // service_ is made before h_ in init and reset after it in cleanup, so the harness never runs
    // without the server whose address init wrote into its settings.
    std::unique_ptr<RawHttpServer> service_;

    // Finds the account window by its class name; it is null once the window has gone, which
    // several tests wait for to see it closed.
    QWidget* Login() { return UiHarness::TopWindow(QStringLiteral("CLoginRegUI")); }
    // In gives null for a null window instead of dereferencing it, so a lookup in a window that
    // never opened fails at the caller's check rather than crashing; the child is found by object
    // name and cast to T.
    template <class T = QWidget>
    T* In(QWidget* w, const char* name) {
        return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void Click(QWidget* w, const char* name) {
        auto* button = In<QAbstractButton>(w, name);
        // A missing button fails the test with its name as the message, and the click is skipped.
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Type(QWidget* w, const char* edit, const QString& text) {
        auto* e = In<QLineEdit>(w, edit);
        QVERIFY2(e, edit);
        // Clearing first makes Type replace the text rather than append to it; typing an empty
        // QString therefore just empties the edit, which the empty-field tips below rely on.
        e->clear();
        // QTest types ASCII only; other text is put in as an input method would.
        bool ascii = true;
        // For example "13800138000" is all below 0x80 and goes key by key through keyClicks, while
        // "张三" is not and goes in whole through insert.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(e, text);
        else
            e->insert(text);
    }
    // Tip dereferences the label directly, so the label must exist in that window.
    QString Tip(QWidget* w, const char* label) { return In<QLabel>(w, label)->text(); }
    // isHidden answers from the widget's own hidden state, so a panel can be checked even while
    // its window is not on screen.
    bool PanelShown(QWidget* w, const char* panel) { return !In(w, panel)->isHidden(); }
    // Logs in through the account window, as a user does.
    void LogIn(bool remember) {
        // The queued answer is consumed by the one request the log-in click sends, so it is queued
        // after the window opens and before that click.
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogin"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        service_->QueueJson(
            "{\"code\":1,\"msg\":\"ok\",\"data\":{\"id\":42,\"phone\":\"13800138000\",\"nick_name\":\"张三\"}"
            "}");
        Type(w, "edit_login_acount", QStringLiteral("13800138000"));
        Type(w, "edit_login_pwd", QStringLiteral("secret1"));
        In<QCheckBox>(w, "check_login_rmdpsd")->setChecked(remember);
        Click(w, "button_login_login");
        // Being logged in is seen on the main window: its own PanelLogin becomes shown. WaitFor
        // polls because the answer arrives through the event loop.
        QVERIFY(UiHarness::WaitFor([&] { return !h_->Child("PanelLogin")->isHidden(); }));
    }

  private slots:
    void init() {
        // Proxy variables from the environment are cleared so requests reach the local server
        // directly.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        service_ = std::make_unique<RawHttpServer>();
        h_ = std::make_unique<UiHarness>();
        // Both service addresses are set before Start, so even the version check made at start
        // goes to this server, as the request check in the first test expects.
        h_->Hub().Ini().SetValue(u"cloud", u"url", U16(service_->base()));
        h_->Hub().Ini().SetValue(u"cloud", u"feedback_url", U16(service_->base()));
        h_->Start();
    }
    void cleanup() {
        h_.reset();
        service_.reset();
    }

    void loginWindowPanelsLimitsAndTips() {
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogin"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("登录"));
        QVERIFY(PanelShown(w, "PanelLogin"));
        // Only PanelLogin is shown at first; each other panel is checked separately so a failure
        // names it.
        for (const char* other : {"LayoutReg", "PanelFindPSD1", "PanelFindPSD2"})
            QVERIFY2(!PanelShown(w, other), other);

        // The edits' limits: digits only, 11; 6 for codes; passwords masked, 15.
        Type(w, "edit_login_acount", QStringLiteral("13a8001380001234"));
        // The 16 typed characters lose the 'a' and stop at 11 digits: "13a8001380001234" leaves
        // "13800138000".
        QCOMPARE(In<QLineEdit>(w, "edit_login_acount")->text(), QStringLiteral("13800138000"));
        QCOMPARE(In<QLineEdit>(w, "edit_login_pwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(In<QLineEdit>(w, "edit_login_pwd")->maxLength(), 15);
        QCOMPARE(In<QLineEdit>(w, "edit_reg_captcha")->maxLength(), 6);
        QCOMPARE(In<QLineEdit>(w, "edit_find_captcha")->maxLength(), 6);
        QCOMPARE(In<QLineEdit>(w, "edit_reg_pwd1")->maxLength(), 15);

        // Tips of the log-in panel, in order.
        Type(w, "edit_login_acount", QString());
        Click(w, "button_login_login");
        QCOMPARE(Tip(w, "lable_login_tip"), QStringLiteral("账号不能为空"));
        Type(w, "edit_login_acount", QStringLiteral("13800138000"));
        Click(w, "button_login_login");
        QCOMPARE(Tip(w, "lable_login_tip"), QStringLiteral("密码不能为空"));

        // The register panel and its tips.
        Click(w, "button_login_reg");
        QVERIFY(PanelShown(w, "LayoutReg"));
        QVERIFY(!PanelShown(w, "PanelLogin"));
        Click(w, "button_reg_getcaptcha");
        QCOMPARE(Tip(w, "lable_reg_tip"), QStringLiteral("手机号码不能为空"));
        // Ten digits, one short of a phone number, so registering gives the wrong-number tip.
        Type(w, "edit_reg_acount", QStringLiteral("1380013800"));
        Click(w, "button_reg_register");
        QCOMPARE(Tip(w, "lable_reg_tip"), QStringLiteral("账号有误，请填写正确的手机号码"));
        Type(w, "edit_reg_acount", QStringLiteral("13800138000"));
        Type(w, "edit_reg_captcha", QStringLiteral("123456"));
        Type(w, "edit_reg_nickname", QStringLiteral("张三"));
        // Only the first password is filled, so registering stops at the mismatch tip although the
        // other fields are valid.
        Type(w, "edit_reg_pwd", QStringLiteral("abcde"));
        Click(w, "button_reg_register");
        QCOMPARE(Tip(w, "lable_reg_tip"), QStringLiteral("两次填入的密码不一致"));
        Click(w, "button_reg_login");
        QVERIFY(PanelShown(w, "PanelLogin"));

        // The recovery panel.
        Click(w, "button_login_findpwd");
        QVERIFY(PanelShown(w, "PanelFindPSD1"));
        // The recovery panel's account edit is still empty, so resetting gives the wrong-number
        // tip.
        Click(w, "button_find_resetpwd");
        QCOMPARE(Tip(w, "lable_find_tip"), QStringLiteral("账号有误，请填写正确的手机号码"));
        // Nothing went out but the version check of the start.
        for (const auto& r : service_->Requests())
            QCOMPARE(r.Header("cmd"), std::string("get_new_version"));

        Click(w, "btnClosed");
        QVERIFY(UiHarness::WaitFor([&] { return Login() == nullptr; }));
        // The cloud account keeps no account window once it has closed.
        QCOMPARE(h_->Hub().Shell().Cloud().AccountWindow(), nullptr);
    }

    void registerButtonOpensTheRegisterPanel() {
        // The register button opens the same window class, titled for registering and showing
        // LayoutReg.
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnReg"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("注册"));
        QVERIFY(PanelShown(w, "LayoutReg"));
        // One window at a time: the log-in button switches the open one.
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogin"), Qt::LeftButton);
        // Still a single window after the log-in button: the open one is reused and switched to
        // its log-in panel.
        QCOMPARE(UiHarness::Windows(QStringLiteral("CLoginRegUI")).size(), 1);
        QVERIFY(PanelShown(Login(), "PanelLogin"));
    }

    // A code sent and an account registered are said in the success colour, never the error
    // red; after registering the window shows the log-in panel, titled so, with the new account
    // filled in (registering itself does not log in).
    void registeringLeadsToTheLogInPanelWithTheAccount() {
        // The error colour, compared with each tip's WindowText palette colour below.
        const QColor red(0xed, 0x40, 0x14);
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnReg"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        Type(w, "edit_reg_acount", QStringLiteral("13900139000"));
        // Consumed by the request the get-captcha click sends.
        service_->QueueJson("{\"code\":1,\"msg\":\"ok\"}");
        Click(w, "button_reg_getcaptcha");
        // The tip stays empty until the asynchronous answer arrives.
        QVERIFY(UiHarness::WaitFor([&] { return !Tip(w, "lable_reg_tip").isEmpty(); }));
        QCOMPARE(Tip(w, "lable_reg_tip"), QStringLiteral("发送验证成功，请注意查看"));
        QVERIFY(In<QLabel>(w, "lable_reg_tip")->palette().color(QPalette::WindowText) != red);
        // A refusal after it is red again.
        Type(w, "edit_reg_pwd", QStringLiteral("abcde"));
        Click(w, "button_reg_register");
        QCOMPARE(In<QLabel>(w, "lable_reg_tip")->palette().color(QPalette::WindowText), red);

        Type(w, "edit_reg_captcha", QStringLiteral("123456"));
        Type(w, "edit_reg_nickname", QStringLiteral("张三"));
        Type(w, "edit_reg_pwd", QStringLiteral("abcde"));
        Type(w, "edit_reg_pwd1", QStringLiteral("abcde"));
        // Consumed by the register request; this answer carries no nick_name.
        service_->QueueJson("{\"code\":1,\"msg\":\"ok\",\"data\":{\"id\":7,\"phone\":\"13900139000\"}}");
        Click(w, "button_reg_register");
        // The window switches panels instead of closing, so it is waited on in place.
        QVERIFY(UiHarness::WaitFor([&] { return PanelShown(w, "PanelLogin"); }));
        QCOMPARE(w->windowTitle(), QStringLiteral("登录"));
        QCOMPARE(In<QLabel>(w, "labelTitle")->text(), QStringLiteral("登录"));
        QCOMPARE(In<QLineEdit>(w, "edit_login_acount")->text(), QStringLiteral("13900139000"));
        QVERIFY(In<QLineEdit>(w, "edit_login_pwd")->text().isEmpty());
        QCOMPARE(Tip(w, "lable_login_tip"), QStringLiteral("注册Tovrilka账号成功"));
        QVERIFY(In<QLabel>(w, "lable_login_tip")->palette().color(QPalette::WindowText) != red);
        // The main window's PanelLogin stays hidden: registering alone did not log in.
        QVERIFY(h_->Child("PanelLogin")->isHidden());  // not logged in
    }

    void successfulLoginShowsTheNicknameAndLogoutHidesIt() {
        // Remember is on, so table_user's rmdpsd must read 1 afterwards.
        LogIn(true);
        QVERIFY(h_->Child("PanelLogout")->isHidden());
        QCOMPARE(h_->Child<QLabel>("LblNickname")->text(), QStringLiteral("张三"));
        // A successful log-in closes the account window.
        QVERIFY(UiHarness::WaitFor([&] { return Login() == nullptr; }));
        QCOMPARE(h_->Hub().Db().UserDb().Account(), std::u16string(u"13800138000"));
        QCOMPARE(h_->Scalar("select rmdpsd from table_user"), std::string("1"));

        // The next opening offers the remembered password as a placeholder, never the text.
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogin"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        QCOMPARE(In<QLineEdit>(w, "edit_login_acount")->text(), QStringLiteral("13800138000"));
        QVERIFY(In<QLineEdit>(w, "edit_login_pwd")->text().isEmpty());
        QVERIFY(In<QLineEdit>(w, "edit_login_pwd")->placeholderText().contains(QStringLiteral("已记住密码")));
        QVERIFY(In<QCheckBox>(w, "check_login_rmdpsd")->isChecked());
        Click(w, "btnClosed");

        // Logging out swaps the main window's panels back and leaves the stored account empty.
        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogout"), Qt::LeftButton);
        QVERIFY(h_->Child("PanelLogin")->isHidden());
        QVERIFY(!h_->Child("PanelLogout")->isHidden());
        QCOMPARE(h_->Hub().Db().UserDb().Account(), std::u16string());
    }

    void backupShowsTheBusyIndicatorUntilTheAnswer() {
        LogIn(false);

        // Queued before the click: the busy panel appears at once and stays until this answer is
        // handled.
        service_->QueueJson("{\"code\":1,\"msg\":\"ok\"}");
        QTest::mouseClick(h_->Child<QAbstractButton>("ButtonUpload"), Qt::LeftButton);
        // Checked straight after the click, before the event loop has delivered the answer, so the
        // indicator is seen while the request is outstanding.
        QVERIFY(!h_->Child("PanelLoading")->isHidden());
        QVERIFY(h_->Child<QProgressBar>("Animate")->isVisible());
        QCOMPARE(h_->Child<QLabel>("LabelTip")->text(), QStringLiteral("正在备份联系人"));
        QVERIFY(UiHarness::WaitFor([&] { return h_->NoticeText() == QStringLiteral("备份联系人成功"); }));
        // The busy panel is hidden again once the success notice is shown.
        QVERIFY(h_->Child("PanelLoading")->isHidden());
    }

    void versionCheckInTheUpdateDialog() {
        auto* dialog = static_cast<QWidget*>(h_->Shell().OpenDialog(DialogKind::kUpdate));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("版本更新"));
        // The installed version, 1.3.3, is what the two answers below are compared against.
        QCOMPARE(In<QLabel>(dialog, "labelVersion")->text(), QStringLiteral("当前版本: 1.3.3"));
        QCOMPARE(In<QLabel>(dialog, "labelHint")->text(), QStringLiteral("点击检查是否有新版本更新"));
        // This test expects "1.3.10" to count as not newer than 1.3.3, and "1.4" below to count as
        // newer.
        service_->QueueJson(
            "{\"code\":1,\"msg\":\"ok\",\"data\":{\"version\":\"1.3.10\",\"download_url\":\"http://d/x\"}}");
        Click(dialog, "btnCheck");
        QVERIFY(UiHarness::WaitFor([&] {
            return In<QLabel>(dialog, "labelHint")->text() ==
                   QStringLiteral("没有发现新版本，谢谢对Tovrilka的支持");
        }));
        // With no update found the button keeps its check text; it changes only when a newer
        // version is offered.
        QCOMPARE(In<QAbstractButton>(dialog, "btnCheck")->text(), QStringLiteral("检查更新"));
        service_->QueueJson(
            "{\"code\":1,\"msg\":\"ok\",\"data\":{\"version\":\"1.4\",\"download_url\":\"http://d/x\"}}");
        Click(dialog, "btnCheck");
        QVERIFY(UiHarness::WaitFor([&] {
            return In<QLabel>(dialog, "labelHint")->text() ==
                   QStringLiteral("发现新版本,建议更新后使用，版本号：1.4");
        }));
        QCOMPARE(In<QAbstractButton>(dialog, "btnCheck")->text(), QStringLiteral("立即更新"));
    }

    void aNewerVersionOpensTheUpdateDialogByItself() {
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CSettingUpdate")));
        service_->QueueJson(
            "{\"code\":1,\"msg\":\"ok\",\"data\":{\"version\":\"1.3.4\",\"download_url\":\"http://d/x\"}}");
        // A check with false opens the update dialog by itself once the answer names a newer
        // version, here 1.3.4 against 1.3.3.
        h_->Hub().Cloud().CheckVersion(false);
        QVERIFY(UiHarness::WaitFor([] { return UiHarness::TopWindow(QStringLiteral("CSettingUpdate")); }));
        QWidget* dialog = UiHarness::TopWindow(QStringLiteral("CSettingUpdate"));
        QCOMPARE(In<QLabel>(dialog, "labelHint")->text(),
                 QStringLiteral("发现新版本,建议更新后使用，版本号：1.3.4"));
        // The dialog is placed at the main window's top-left corner plus (250, 150).
        QCOMPARE(dialog->pos(), h_->Window().geometry().topLeft() + QPoint(250, 150));
    }

    // Every text from outside is shown as it stands: a service that answers with HTML gets its
    // tags shown, not rendered, and nothing they name is loaded (a label left to guess the format
    // drew this in 60 px red letters and read the file). One service, the texts it reaches the
    // screen with: the log-in tip, the nickname, a notice, the published version, the feedback
    // result.
    void textsFromTheServiceAreShownAsPlainTextAndLoadNothing() {
        // The directory, and with it the probe file, is removed when the test returns.
        QTemporaryDir dir;
        const QString probe = dir.filePath(QStringLiteral("probe.png"));
        {
            QFile f(probe);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        // Non-blocking, so the final read returns -1 rather than waiting when no open of the probe
        // has been recorded.
        const int opened = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(opened >= 0);
        // IN_OPEN reports every open of the file, including one by this process, so a label
        // fetching the img source would leave an event.
        QVERIFY(::inotify_add_watch(opened, probe.toLocal8Bit().constData(), IN_OPEN) >= 0);
        const QString html = QStringLiteral("<h1 style='color:red;font-size:60px'>大</h1><img src='file://") +
                             probe + QStringLiteral("'>");
        // The HTML contains only single quotes, so it can be spliced into the JSON strings below
        // without escaping.
        const std::string json = html.toStdString();  // no '"' or '\\' in it
        // Checks the text, then the plain format; grab makes the window lay out and paint, so
        // anything rich text would load is attempted before the final read.
        auto literal = [&](QLabel* label, const QString& text) {
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            (void)label->window()->grab();  // laid out and painted as the user sees it
        };

        QTest::mouseClick(h_->Child<QAbstractButton>("BtnLogin"), Qt::LeftButton);
        QWidget* w = Login();
        QVERIFY(w);
        Type(w, "edit_login_acount", QStringLiteral("13800138000"));
        Type(w, "edit_login_pwd", QStringLiteral("secret1"));
        // Code 0 is a refusal whose msg becomes the log-in tip.
        service_->QueueJson("{\"code\":0,\"msg\":\"" + json + "\"}");
        Click(w, "button_login_login");
        QVERIFY(UiHarness::WaitFor([&] { return Tip(w, "lable_login_tip") == html; }));
        literal(In<QLabel>(w, "lable_login_tip"), html);

        // The same window logs in on the second click; this time the nickname carries the HTML.
        service_->QueueJson(
            "{\"code\":1,\"msg\":\"ok\",\"data\":{\"id\":42,\"phone\":\"13800138000\",\"nick_name\":\"" +
            json + "\"}}");
        Click(w, "button_login_login");
        QVERIFY(UiHarness::WaitFor([&] { return h_->Child<QLabel>("LblNickname")->text() == html; }));
        literal(h_->Child<QLabel>("LblNickname"), html);

        service_->QueueJson("{\"code\":0,\"msg\":\"" + json + "\"}");
        // A check with true reports a refusal as a notice made of a fixed prefix followed by the
        // service's msg.
        h_->Hub().Cloud().CheckVersion(true);
        const QString failed = QStringLiteral("检查新版本失败:") + html;
        QVERIFY(UiHarness::WaitFor([&] { return h_->NoticeText() == failed; }));
        literal(h_->Window().NoticeBox()->findChild<QLabel*>(QStringLiteral("labelText")), failed);

        auto* update = static_cast<QWidget*>(h_->Shell().OpenDialog(DialogKind::kUpdate));
        QVERIFY(update);
        // The version is "9" followed by the HTML, so the dialog offers it as newer and shows it
        // in the hint.
        service_->QueueJson("{\"code\":1,\"msg\":\"ok\",\"data\":{\"version\":\"9" + json +
                            "\",\"download_url\":\"http://d/x\"}}");
        Click(update, "btnCheck");
        const QString published = QStringLiteral("发现新版本,建议更新后使用，版本号：9") + html;
        QVERIFY(UiHarness::WaitFor([&] { return In<QLabel>(update, "labelHint")->text() == published; }));
        literal(In<QLabel>(update, "labelHint"), published);

        auto* feedback = static_cast<QWidget*>(h_->Shell().OpenDialog(DialogKind::kFeedback));
        QVERIFY(feedback);
        // Content is filled so the submit click sends a request rather than stopping at the
        // empty-content tip.
        In<QPlainTextEdit>(feedback, "editContent")->setPlainText(QStringLiteral("很好用"));
        service_->QueueJson("{\"code\":0,\"msg\":\"" + json + "\"}");
        Click(feedback, "btnSubmit");
        const QString refused = QStringLiteral("提交失败:") + html;
        QVERIFY(UiHarness::WaitFor([&] { return In<QLabel>(feedback, "labelResult")->text() == refused; }));
        literal(In<QLabel>(feedback, "labelResult"), refused);

        char events[4096];
        // With no event queued the non-blocking read returns -1; a single IN_OPEN would have made
        // it return the event's size.
        QCOMPARE(::read(opened, events, sizeof events), ssize_t(-1));  // nobody opened the file
        ::close(opened);
    }

    void feedbackIsSentAndTheDialogCloses() {
        auto* dialog = static_cast<QWidget*>(h_->Shell().OpenDialog(DialogKind::kFeedback));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("意见反馈"));
        QCOMPARE(In<QLineEdit>(dialog, "editContact")->placeholderText(), QStringLiteral("输入QQ或手机号"));
        QCOMPARE(In<QLineEdit>(dialog, "editContact")->maxLength(), 15);
        // Submitting with no content gives the local tip and sends nothing, so no answer is queued
        // for it.
        Click(dialog, "btnSubmit");
        QCOMPARE(In<QLabel>(dialog, "labelResult")->text(), QStringLiteral("请填写反馈内容"));
        In<QPlainTextEdit>(dialog, "editContent")->setPlainText(QStringLiteral("很好用"));
        service_->QueueJson("{\"code\":1,\"msg\":\"ok\"}");
        Click(dialog, "btnSubmit");
        // On success the dialog closes and the result appears as a notice on the main window.
        QVERIFY(
            UiHarness::WaitFor([&] { return h_->NoticeText() == QStringLiteral("提交成功，感谢您的反馈"); }));
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CSettingFeedback")));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::CloudAccountTest)
#include "tst_cloud_account.moc"

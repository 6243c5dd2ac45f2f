// The lock screen: it covers the window until the local password of a stored account is given;
// the remember check box, the remembered-password path and the forgotten-password path; what the
// program raises while locked waits for the unlock.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "app/contacts_hub.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "ui/dialog_slots.h"
#include "ui/lock_screen.h"
#include "ui/quick_call.h"
#include "ui/top_call.h"
#include "ui_harness.h"

namespace tvk::test {

class LockScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    void StartWith(std::vector<std::pair<std::string, std::string>> accounts,
                   const std::string& remembered = "") {
        std::vector<std::string> sql;
        int recency = 1;
        for (const auto& [name, password] : accounts) {
            sql.push_back("insert into table_user(acount, passwordlocal, rmdpsd_local, lastlogin) values('" +
                          name + "', '" + (password.empty() ? "" : HashPassword(password)) + "', " +
                          (name == remembered ? "1" : "0") + ", " + std::to_string(recency++) + ")");
        }
        h_ = std::make_unique<UiHarness>(sql);
        h_->Start();
    }
    QWidget* Panel() { return h_->Child("VLayoutLock"); }
    void Choose(const QString& account) {
        auto* combo = h_->Child<QComboBox>("ComboAcount");
        combo->setCurrentIndex(combo->findText(account));
    }
    void Type(const QString& password) {
        auto* edit = h_->Child<QLineEdit>("EditPassword");
        edit->setFocus();
        QTest::keyClicks(edit, password);
    }
    void Click(const char* name) { QTest::mouseClick(h_->Child<QAbstractButton>(name), Qt::LeftButton); }
    void Unlock() {
        Type(QStringLiteral("alpha"));
        Click("ButtonUnlock");
        QVERIFY(!h_->Hub().IsLocked());
        QCoreApplication::processEvents();
    }
    // The titles of the windows on the screen.
    static QStringList ShownTitles() {
        QStringList titles;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                titles << w->windowTitle();
        }
        return titles;
    }
    // Notes the titles of the windows as they come up, in order.
    class ShowWatch : public QObject {
      public:
        explicit ShowWatch(QStringList& shown) : shown_(shown) { qApp->installEventFilter(this); }
        ~ShowWatch() override { qApp->removeEventFilter(this); }

      protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* w = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && w && w->isWindow() && !shown_.contains(w->windowTitle()))
                shown_ << w->windowTitle();
            return false;
        }

      private:
        QStringList& shown_;
    };

  private slots:
    void cleanup() { h_.reset(); }

    void storedAccountsLockTheStartWithTheMostRecentChosen() {
        StartWith({{"A", "alpha"}, {"B", "bravo"}});
        QVERIFY(!Panel()->isHidden());
        QVERIFY(h_->Hub().IsLocked());
        auto* combo = h_->Child<QComboBox>("ComboAcount");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("A"));
        QCOMPARE(combo->currentText(), QStringLiteral("B"));  // the most recent account
        QVERIFY(h_->Child<QLineEdit>("EditPassword")->text().isEmpty());
        QCheckBox* remember = h_->Window().Lock().RememberBox();
        QVERIFY(remember);
        QCOMPARE(remember->objectName(), QStringLiteral("CheckRemember"));
        // At 400, 480 of the lock screen as drawn (902 x 602); the lock screen keeps its contents
        // centred in a window of another size, the check box with them.
        const QSize growth = h_->Window().size() - TvkDialer::kDrawnSize;
        QCOMPARE(remember->geometry(), QRect(400 + growth.width() / 2, 480 + growth.height() / 2, 14, 14));
        h_->Window().resize(TvkDialer::kDrawnSize);
        QTRY_COMPARE(h_->Window().size(), TvkDialer::kDrawnSize);
        QCOMPARE(remember->geometry(), QRect(400, 480, 14, 14));
        QVERIFY(!remember->isChecked());
    }

    // Nothing but the lock screen shows while locked: a new version found by the start-up check
    // is offered once the program is unlocked.
    void theUpdateNoticeWaitsForTheUnlock() {
        StartWith({{"A", "alpha"}});
        QVERIFY(h_->Hub().IsLocked());
        h_->Shell().Cloud().ShowNewVersion(u"9.9.9", "http://example.com/tovrilka-9.9.9.deb");
        QCoreApplication::processEvents();
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CSettingUpdate")));
        Type(QStringLiteral("alpha"));
        Click("ButtonUnlock");
        QVERIFY(!h_->Hub().IsLocked());
        QVERIFY(UiHarness::WaitFor([] { return UiHarness::TopWindow(QStringLiteral("CSettingUpdate")); }));
    }

    // Notices that come while locked (the box, a send that failed) wait for the unlock and then
    // show together in the one notice box, in the order they came; none replaces another.
    void noticesWaitForTheUnlock() {
        StartWith({{"A", "alpha"}});
        h_->Shell().ShowNotice(u"拨号盒已断开");
        h_->Shell().ShowNotice(u"短信发送失败");
        QCoreApplication::processEvents();
        QVERIFY(h_->NoticeText().isEmpty());
        Unlock();
        QCOMPARE(h_->NoticeText(), QStringLiteral("拨号盒已断开\n短信发送失败"));
    }

    void aConfirmationWaitsForTheUnlock() {
        StartWith({{"A", "alpha"}});
        bool agreed = false;
        h_->Shell().AskConfirmation(u"删除联系人", u"确定删除吗？", [&agreed] { agreed = true; });
        QCoreApplication::processEvents();
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CTipDialog")));
        Unlock();
        QWidget* tip = UiHarness::TopWindow(QStringLiteral("CTipDialog"));
        QVERIFY(tip);
        QTest::mouseClick(tip->findChild<QAbstractButton*>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        QVERIFY(agreed);
    }

    // A note's reminder that fires while locked, and a note opened from a call window meanwhile.
    void noteWindowsWaitForTheUnlock_data() {
        QTest::addColumn<bool>("reminder");
        QTest::newRow("reminder") << true;
        QTest::newRow("new note") << false;
    }
    void noteWindowsWaitForTheUnlock() {
        QFETCH(bool, reminder);
        StartWith({{"A", "alpha"}});
        if (reminder) {
            CTvkDataNote note;
            note.id = 1;
            note.name = u"张三";
            note.phone = u"13800138000";
            note.content = u"回电话";
            note.notetime = u"2026-12-13 11:08:20";
            h_->Shell().OpenNoteReminder(note);
        } else {
            h_->Shell().OpenNewNote(u"13800138000", u"张三", 0);
        }
        const QString title = reminder ? QStringLiteral("笔记提醒") : QStringLiteral("新建笔记");
        QCoreApplication::processEvents();
        QCOMPARE(ShownTitles().count(title), 0);
        Unlock();
        QCOMPARE(ShownTitles().count(title), 1);
    }

    // A settings dialog asked for from the main menu waits too; the exit confirmation does not
    // (the user may always leave, as the tray's "退出" does at once).
    void settingsWaitButLeavingDoesNot() {
        StartWith({{"A", "alpha"}});
        h_->Shell().OpenDialog(DialogKind::kQuery);
        h_->Shell().OpenDialog(DialogKind::kExit);
        QCoreApplication::processEvents();
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CSettingQuery")));
        QWidget* exit = UiHarness::TopWindow(QStringLiteral("CSettingExit"));
        QVERIFY(exit);
        exit->close();
        Unlock();
        QVERIFY(UiHarness::TopWindow(QStringLiteral("CSettingQuery")));
    }

    // What waited shows in the order it came, the notices in the box where the first one came.
    void whatWaitedShowsInTheOrderItCame() {
        StartWith({{"A", "alpha"}});
        h_->Shell().OpenNewNote(u"13800138000", u"张三", 0);
        h_->Shell().ShowNotice(u"拨号盒已断开");
        h_->Shell().AskConfirmation(u"删除联系人", u"确定删除吗？", [] {});
        h_->Shell().ShowNotice(u"短信发送失败");
        QStringList shown;
        ShowWatch watch(shown);
        Unlock();
        shown.removeAll(QString());
        QCOMPARE(shown, QStringList({"新建笔记", "Tovrilka提醒", "删除联系人"}));
        QCOMPARE(h_->NoticeText(), QStringLiteral("拨号盒已断开\n短信发送失败"));
    }

    // A tel: link opened while locked waits for the unlock. A number copied meanwhile is not a
    // request to call it later: screen-word capture shows nothing for it, then or at the unlock.
    void quickCallWaitsForTheUnlock() {
        StartWith({{"A", "alpha"}});
        const auto quickCallShown = [this] {
            return h_->Shell().Quick()->Window() && h_->Shell().Quick()->Window()->isVisible();
        };
        QGuiApplication::clipboard()->setText(QStringLiteral("warm-up"));
        QGuiApplication::clipboard()->setText(QStringLiteral("010-6234 5678"));
        QCoreApplication::processEvents();
        QVERIFY(!quickCallShown());
        h_->Shell().OpenLink(QStringLiteral("tel:13800138000"));
        QCoreApplication::processEvents();
        QVERIFY(!quickCallShown());
        Unlock();
        QVERIFY(quickCallShown());
        QCOMPARE(h_->Shell().Quick()->Window()->Number(), QStringLiteral("13800138000"));
    }

    // The contact window a ringing call's window asks for while locked waits for the unlock.
    void aContactWindowWaitsForTheUnlock() {
        StartWith({{"A", "alpha"}});
        h_->Hub().Contacts().OpenContactOfNumber(u"13800138000");
        QCoreApplication::processEvents();
        QVERIFY(!UiHarness::TopWindow(QStringLiteral("CContactInfo")));
        Unlock();
        QVERIFY(UiHarness::TopWindow(QStringLiteral("CContactInfo")));
    }

    // A call is answered at the lock screen too: the ringing window shows while locked (only
    // what it opens beyond the call, such as a new note, waits).
    void aCallRingsOverTheLockScreen() {
        StartWith({{"A", "alpha"}});
        std::shared_ptr<WireBox> box = h_->Plug(u"box");
        h_->WaitFor([] { return false; }, 50);
        h_->Receive(box, FixedCallerFrame("62345678"));
        QVERIFY(h_->Hub().IsLocked());
        QVERIFY(UiHarness::TopWindow(QStringLiteral("CCallInUI")));
    }

    void checkBoxComesWithTheFirstLock() {
        StartWith({});
        QVERIFY(Panel()->isHidden());
        QVERIFY(!h_->Window().Lock().RememberBox());
        CTvkAccount a;
        a.acount = u"A";
        a.passwordlocal = U16(HashPassword("alpha"));
        QVERIFY(h_->Hub().Db().Users().Save(a));
        Click("ButtonLock");
        QVERIFY(!Panel()->isHidden());
        QVERIFY(h_->Window().Lock().RememberBox());
    }

    void emptyOrWrongPasswordsNeverUnlock_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty, account with a password") << "A"
                                                        << "";
        QTest::newRow("empty, account without a password") << "E"
                                                           << "";
        QTest::newRow("wrong") << "A"
                               << "alph";
        QTest::newRow("trailing blank") << "A"
                                        << "alpha ";
    }
    void emptyOrWrongPasswordsNeverUnlock() {
        QFETCH(QString, account);
        QFETCH(QString, typed);
        StartWith({{"A", "alpha"}, {"E", ""}});
        Choose(account);
        Type(typed);
        Click("ButtonUnlock");
        QCOMPARE(h_->NoticeText(), QStringLiteral("解锁密码错误"));
        QVERIFY(!Panel()->isHidden());
        QVERIFY(h_->Hub().IsLocked());
    }

    void anyStoredPasswordUnlocksAsTheChosenAccount() {
        StartWith({{"A", "alpha"}, {"B", "bravo"}});
        Choose("A");
        Type("bravo");
        h_->Window().Lock().RememberBox()->setChecked(true);
        Click("ButtonUnlock");
        QVERIFY(Panel()->isHidden());
        QVERIFY(!h_->Hub().IsLocked());
        QCOMPARE(h_->Hub().Db().UserDb().Account(), std::u16string(u"A"));
        // B's password matched: B takes the check box's state.
        QCOMPARE(h_->Scalar("select rmdpsd_local from table_user where acount='B'"), std::string("1"));
        QCOMPARE(h_->Scalar("select rmdpsd_local from table_user where acount='A'"), std::string("0"));
    }

    void returnKeyUnlocks() {
        StartWith({{"A", "alpha"}});
        Type("alpha");
        QTest::keyClick(h_->Child<QLineEdit>("EditPassword"), Qt::Key_Return);
        QVERIFY(Panel()->isHidden());
    }

    // A remembered password is only a hash: the field shows a masked placeholder and the hub is
    // asked to take the remembered one, until the user types.
    void rememberedPasswordUnlocksWithoutTyping() {
        StartWith({{"A", "alpha"}}, "A");
        auto* edit = h_->Child<QLineEdit>("EditPassword");
        QVERIFY(h_->Window().Lock().RememberBox()->isChecked());
        QVERIFY(h_->Window().Lock().UsingRememberedPassword());
        QVERIFY(edit->text().isEmpty());
        QVERIFY(edit->placeholderText().contains(QStringLiteral("已记住密码")));
        Click("ButtonUnlock");
        QVERIFY(Panel()->isHidden());
        QCOMPARE(h_->Hub().Db().UserDb().Account(), std::u16string(u"A"));
    }

    void typingReplacesTheRememberedPassword() {
        StartWith({{"A", "alpha"}}, "A");
        Type("wrong");
        QVERIFY(!h_->Window().Lock().UsingRememberedPassword());
        Click("ButtonUnlock");
        QCOMPARE(h_->NoticeText(), QStringLiteral("解锁密码错误"));
        QVERIFY(!Panel()->isHidden());
    }

    void forgottenPasswordLeavesNoAccount() {
        StartWith({{"A", "alpha"}});
        Click("ButtonForget");
        QVERIFY(Panel()->isHidden());
        QVERIFY(!h_->Hub().IsLocked());
        QCOMPARE(h_->Hub().Db().UserDb().Account(), std::u16string());
        // The account window comes up to recover the password of the account that was chosen.
        QWidget* recovery = UiHarness::TopWindow(QStringLiteral("CLoginRegUI"));
        QVERIFY(recovery);
        QCOMPARE(recovery->windowTitle(), QStringLiteral("找回密码"));
        QVERIFY(!recovery->findChild<QWidget*>(QStringLiteral("PanelFindPSD1"))->isHidden());
        QCOMPARE(recovery->findChild<QLineEdit*>(QStringLiteral("edit_find_acount"))->text(),
                 QStringLiteral("A"));
    }

    // The remember box's state at unlock is what the next lock screen shows, without a restart.
    void rememberChoiceShowsAtTheNextLock_data() {
        QTest::addColumn<bool>("remember");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    void rememberChoiceShowsAtTheNextLock() {
        QFETCH(bool, remember);
        StartWith({{"A", "alpha"}}, remember ? "" : "A");
        Type("alpha");
        h_->Window().Lock().RememberBox()->setChecked(remember);
        Click("ButtonUnlock");
        QVERIFY(Panel()->isHidden());
        QCOMPARE(h_->Scalar("select rmdpsd_local from table_user where acount='A'"),
                 std::string(remember ? "1" : "0"));
        Click("ButtonLock");
        QVERIFY(!Panel()->isHidden());
        QCOMPARE(h_->Window().Lock().RememberBox()->isChecked(), remember);
        QCOMPARE(h_->Window().Lock().UsingRememberedPassword(), remember);
        Click("ButtonUnlock");  // nothing typed
        QCOMPARE(Panel()->isHidden(), remember);
    }

    void lockAgainFromTheToolButton() {
        StartWith({{"A", "alpha"}});
        Type("alpha");
        Click("ButtonUnlock");
        QVERIFY(Panel()->isHidden());
        Click("ButtonLock");
        QVERIFY(!Panel()->isHidden());
        QVERIFY(h_->Child<QLineEdit>("EditPassword")->text().isEmpty());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::LockScreenTest)
#include "tst_lock_screen.moc"

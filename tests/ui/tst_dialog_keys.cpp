// The keyboard rules of every dialog and window the program opens in answer to the user, in one
// table: the focus starts in its first field (on its default button when it has no field), Enter
// presses its default button, Esc closes it. The call windows and the quick-call popup are not
// here: they appear while the user works in another program and leave the keyboard there.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

#include "app/cloud_screen.h"
#include "app/contacts_hub.h"
#include "app/hub_hosts.h"
#include "ui/dialog_rules.h"
#include "ui/dialog_slots.h"
#include "ui/dialog_template.h"
#include "ui/dialog_template_list.h"
#include "ui/import_excel.h"
#include "ui/message_windows.h"
#include "ui/notepad_edit.h"
#include "ui/notepad_time.h"
#include "ui/setting_base.h"
#include "ui/sms_contacts.h"
#include "ui/sms_edit.h"
#include "ui/sms_new.h"
#include "ui/web_pages.h"
#include "ui_harness.h"

namespace tvk::test {
namespace {

// One row of the table: how to open the window and the object names the test expects, all compared
// through QObject::objectName().
struct WindowCase {
    // Returns the opened top-level window; a null return (for instance when TopWindow finds no
    // window of that class) makes keys fail with "the window did not open active".
    std::function<QWidget*(UiHarness&)> open;
    QString firstFocus;     // the control that has the focus once it is shown
    QString defaultButton;  // what Enter presses ("" when it has none)
    // When set, Return is sent from this control instead of from the first field; the log-in row,
    // for example, presses Enter in edit_login_pwd rather than in edit_login_acount.
    QString enterIn;        // where Enter is pressed ("" : in the first field)
};

// A contact with a name and a phone, used by the viewing row and as the one entry of the contact
// picker.
CTvkDataContact Someone() {
    CTvkDataContact c;
    c.name = u"张三";
    c.phone = u"13800138000";
    return c;
}

// Settings rows open their dialog through the shell, as the main menu would, and check the widget
// it returns.
QWidget* Settings(UiHarness& h, DialogKind kind) {
    return h.Shell().OpenDialog(kind);
}

// Built once, on the first call, as a function-local static, and shared by keys_data and keys. The
// std::map orders the rows by name, and keys finds its row again with at(), which throws for a
// name not in the table.
const std::map<QString, WindowCase>& Cases() {
    static const std::map<QString, WindowCase> cases = {
        {"prefix", {[](UiHarness& h) { return Settings(h, DialogKind::kPrefix); }, "editValue", "btnOK", ""}},
        {"area code",
         {[](UiHarness& h) { return Settings(h, DialogKind::kAreaCode); }, "editValue", "btnOK", ""}},
        {"ip", {[](UiHarness& h) { return Settings(h, DialogKind::kIp); }, "editIpPrefix", "saveButton", ""}},
        {"proxy", {[](UiHarness& h) { return Settings(h, DialogKind::kProxy); }, "editProxyIp", "btnOK", ""}},
        {"system", {[](UiHarness& h) { return Settings(h, DialogKind::kSystem); }, "editIp", "btnSave", ""}},
        {"exit", {[](UiHarness& h) { return Settings(h, DialogKind::kExit); }, "btnExit", "btnExit", ""}},
        {"upgrade",
         {[](UiHarness& h) { return Settings(h, DialogKind::kUpgrade); }, "editPath", "btnStart", ""}},
        {"delete confirmation",
         {[](UiHarness& h) {
              // The confirmation's callback does nothing because only the keys are tested; the
              // dialog is then found among the top-level windows by its class name.
              h.Shell().AskConfirmation(u"删除联系人", u"您确定删除联系人《张三》吗？", [] {});
              return UiHarness::TopWindow(QStringLiteral("CTipDialog"));
          },
          "ButtonOK", "ButtonOK", ""}},
        {"contact window, viewing",
         {[](UiHarness& h) {
              // The contact is stored first, and OpenContact is then given the first contact of
              // the stored list.
              h.Hub().Db().Contacts().Add(Someone());
              h.Hub().Contacts().OpenContact(h.Hub().Db().Contacts().List().front());
              return UiHarness::TopWindow(QStringLiteral("CContactInfo"));
          },
          "ButtonEdit", "ButtonEdit", ""}},
        {"contact window, editing",
         {[](UiHarness& h) {
              // Opens an empty contact for the number, so the window starts in editing mode and
              // the name field gets the focus.
              h.Hub().Contacts().OpenNewContact(u"13800138000");
              return UiHarness::TopWindow(QStringLiteral("CContactInfo"));
          },
          "EditName", "ButtonSave", ""}},
        {"contact picker",
         {[](UiHarness& h) {
              // The picker's Open returns the window itself; the callback ignores the chosen
              // contacts.
              return CSmsContacts::Open(&h.Window(), {Someone()}, [](std::vector<CTvkDataContact>) {});
          },
          "EditSearch", "btnOk", ""}},
        {"log-in",
         {[](UiHarness& h) {
              // The log-in, registration and password-reset rows share one account window class
              // and differ only in the panel asked for, hence in the field names.
              h.Shell().Cloud().OpenAccountWindow(AccountPanel::kLogin);
              return UiHarness::TopWindow(QStringLiteral("CLoginRegUI"));
          },
          "edit_login_acount", "button_login_login", "edit_login_pwd"}},
        {"registration",
         {[](UiHarness& h) {
              h.Shell().Cloud().OpenAccountWindow(AccountPanel::kRegister);
              return UiHarness::TopWindow(QStringLiteral("CLoginRegUI"));
          },
          "edit_reg_acount", "button_reg_register", "edit_reg_pwd1"}},
        {"password reset",
         {[](UiHarness& h) {
              h.Shell().Cloud().OpenAccountWindow(AccountPanel::kFindPassword1);
              return UiHarness::TopWindow(QStringLiteral("CLoginRegUI"));
          },
          "edit_find_acount", "button_find_resetpwd", "edit_find_confirmpwd"}},
        {"notice",
         {[](UiHarness& h) {
              h.Hub().Notice(u"拨号盒未连接");
              return static_cast<QWidget*>(UiHarness::TopWindow(QStringLiteral("CMessageBox")));
          },
          "btnOK", "btnOK", ""}},
        {"import columns",
         {[](UiHarness& h) {
              // Built with empty arguments and the main window as parent, and shown here directly
              // because no shell call opens it.
              auto* w = new CImportExcel(&h.Window(), {}, {}, {});
              w->show();
              return static_cast<QWidget*>(w);
          },
          "ComboName", "ButtonSave", ""}},
        {"new message",
         {[](UiHarness& h) { return static_cast<QWidget*>(h.Shell().Messages()->OpenNewSms()); }, "EditInput",
          "ButtonSend", ""}},
        {"conversation",
         {[](UiHarness& h) {
              return static_cast<QWidget*>(
                  h.Shell().Messages()->OpenConversation(QString(), QStringLiteral("10086")));
          },
          "EditSms", "btnSendSms", "btnSendSms"}},
        {"template",
         {[](UiHarness& h) {
              return static_cast<QWidget*>(h.Shell().Messages()->OpenTemplate(CTvkDataTempSMS{}));
          },
          "EditTitle", "ButtonSave", ""}},
        {"template picker",
         {[](UiHarness& h) {
              // A new-message window is opened first, then the template picker; only the picker is
              // checked.
              h.Shell().Messages()->OpenNewSms();
              return static_cast<QWidget*>(h.Shell().Messages()->OpenTemplatePicker());
          },
          "btnOk", "btnOk", ""}},
        {"note",
         {[](UiHarness& h) {
              // A new note with empty number and name; the shell keeps it, and Messages()->Note()
              // hands it back.
              h.Shell().OpenNewNote(u"", u"", 0);
              return static_cast<QWidget*>(h.Shell().Messages()->Note());
          },
          "EditName", "ButtonSave", ""}},
        {"note reminder time",
         {[](UiHarness& h) {
              h.Shell().OpenNewNote(u"", u"", 0);
              CNotepadEdit* note = h.Shell().Messages()->Note();
              // The reminder-time dialog is reached as the user would: by clicking the note's
              // ButtonTime, after which TimeDialog() returns it.
              QTest::mouseClick(note->findChild<QAbstractButton*>(QStringLiteral("ButtonTime")),
                                Qt::LeftButton);
              return static_cast<QWidget*>(note->TimeDialog());
          },
          "EditYear", "ButtonSave", ""}},
        {"about",
         {[](UiHarness& h) {
              // The about and user-guide windows open through OpenWebPage with the desktop host
              // and are found by class name.
              OpenWebPage(h.Hub().Hosts().Desktop(), WebPage::kAbout, &h.Window());
              return UiHarness::TopWindow(QStringLiteral("CAboutDialog"));
          },
          // Its one field is the text to read (the arrow keys scroll it).
          "aboutText", "btnOk", ""}},
        {"user guide",
         {[](UiHarness& h) {
              OpenWebPage(h.Hub().Hosts().Desktop(), WebPage::kHelp, &h.Window());
              return UiHarness::TopWindow(QStringLiteral("CUserGuide"));
          },
          "guideText", "", ""}},
    };
    return cases;
}

}  // namespace

// init gives each test function a freshly started harness and cleanup destroys it, so no window of
// one row is left over for the next.
class DialogKeysTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // Opens the row's window as a click of the user would: the program has the keyboard.
    QPointer<QWidget> OpenActive(const WindowCase& c) {
        // The main window is activated and must become active before the row's window opens. A
        // null result means either window never became active. The QPointer turns null if the
        // window is deleted, for example when it is closed.
        h_->Window().activateWindow();
        if (!QTest::qWaitForWindowActive(&h_->Window()))
            return nullptr;
        QPointer<QWidget> w = c.open(*h_);
        if (w && !QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    // One data row per table entry, named by its key; newRow takes a const char*, hence the UTF-8
    // conversion.
    void keys_data() {
        QTest::addColumn<QString>("row");
        for (const auto& [name, c] : Cases())
            QTest::newRow(name.toUtf8().constData()) << name;
    }
    void keys() {
        QFETCH(QString, row);
        const WindowCase& c = Cases().at(row);

        // The focus starts in the first field.
        QPointer<QWidget> w = OpenActive(c);
        QVERIFY2(w, "the window did not open active");
        // Focus may arrive after the window shows, so the test waits until the focus widget
        // belongs to this window before it compares names.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), c.firstFocus);

        // Esc closes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Passes whether Esc hid the window or deleted it, since a deleted window reads as a null
        // QPointer.
        QTRY_VERIFY(!w || !w->isVisible());

        // Enter presses its default button.
        if (c.defaultButton.isEmpty())
            return;
        // The window is opened a second time for the Enter check; rows with no default button
        // returned above.
        w = OpenActive(c);
        QVERIFY2(w, "the window did not open again");
        QPushButton* button = DefaultButton(w);
        QVERIFY2(button, "no default button");
        QCOMPARE(button->objectName(), c.defaultButton);
        // Exactly one clicked signal is expected from one Return, so a button pressed twice or not
        // at all fails.
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        QWidget* in =
            c.enterIn.isEmpty() ? w->findChild<QWidget*>(c.firstFocus) : w->findChild<QWidget*>(c.enterIn);
        QVERIFY(in);
        // The focus is set by hand because, after the reopening, where it starts is not checked
        // again.
        in->setFocus();
        QTest::keyClick(in, Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::DialogKeysTest)
#include "tst_dialog_keys.moc"

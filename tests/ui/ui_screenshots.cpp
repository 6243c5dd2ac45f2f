// The screenshots of the README: the program with a few calls in its log, an incoming call, the
// account window and the lock screen, each window grabbed as it draws itself. Run by scripts/screenshots.sh
// under Xvfb (any Qt platform works; offscreen too).
//
//   tvk_ui_screenshots OUTPUT_FOLDER
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <ctime>

#include "app/cloud_account.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "common/time_text.h"
#include "ui/dialog_slots.h"
#include "ui/page_records.h"
#include "ui_harness.h"

namespace tvk::test {
namespace {

void AddSampleLog(CMainWndUI& hub) {
    const struct {
        const char16_t* name;
        const char16_t* phone;
        int type;
        int minutesAgo;
    } calls[] = {
        {u"王建国", u"13912345678", kCallFixedIn, 2400}, {u"", u"01062345678", kCallFixedOut, 1500},
        {u"", u"02168881234", kCallFixedMissed, 1210},   {u"李晓梅", u"13800138000", kCallPhoneOut, 600},
        {u"张伟", u"18612345678", kCallPhoneIn, 95},     {u"李晓梅", u"13800138000", kCallFixedIn, 12},
    };
    for (const auto& c : calls) {
        if (*c.name) {
            CTvkDataContact contact;
            contact.name = c.name;
            contact.phone = c.phone;
            hub.AddContact(contact);
        }
        CTvkDataCallLog row;
        row.name = c.name;
        row.phone = c.phone;
        row.type = c.type;
        row.logtime = FormatLogTime(std::time(nullptr) - c.minutesAgo * 60);
        row.guisudi = hub.NumberLocation(c.phone);
        hub.AddCall(row);
    }
}

bool Save(QWidget* w, const QString& path) {
    QTest::qWait(200);  // let the window system map and paint it
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}

}  // namespace

int Screenshots(const QString& folder) {
    QDir().mkpath(folder);
    UiHarness h;
    AddSampleLog(h.Hub());
    h.Start();
    auto box = h.Plug(u"demo");
    h.Window().Records()->Reload();
    UiHarness::WaitFor([&] { return !h.Window().Records()->Loading(); });
    bool ok = Save(&h.Window(), folder + "/main-window.png");
    // The same window at its smallest and at a large size.
    const QRect drawn = h.Window().geometry();
    h.Window().resize(TvkDialer::kMinimumSize);
    ok = Save(&h.Window(), folder + "/main-window-small.png") && ok;
    h.Window().resize(1240, 820);
    ok = Save(&h.Window(), folder + "/main-window-large.png") && ok;
    h.Window().setGeometry(drawn);
    h.Shell().OpenDialog(DialogKind::kSystem);
    if (QWidget* dialog = UiHarness::TopWindow(QStringLiteral("CSettingSystem"))) {
        ok = Save(dialog, folder + "/management-dialog.png") && ok;
        dialog->close();
    }

    h.Receive(box, FixedCallerFrame("013800138000"));
    QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallInUI"));
    ok = call && Save(call, folder + "/incoming-call.png") && ok;
    h.Receive(box, ShortFrame(0x14));

    h.Hub().Cloud().OpenAccountWindow(AccountPanel::kLogin);
    QWidget* login = UiHarness::TopWindow(QStringLiteral("CLoginRegUI"));
    if (login) {
        login->findChild<QLineEdit*>(QStringLiteral("edit_login_acount"))
            ->setText(QStringLiteral("13800138000"));
        login->findChild<QCheckBox*>(QStringLiteral("check_login_rmdpsd"))->setChecked(true);
    }
    ok = login && Save(login, folder + "/login.png") && ok;
    if (login)
        login->close();

    CTvkAccount account;
    account.acount = u"office@tovrilka";
    account.passwordlocal = U16(HashPassword("demo-password"));
    h.Hub().SaveAccount(account);
    h.Hub().Lock();
    ok = Save(&h.Window(), folder + "/lock-screen.png") && ok;
    return ok ? 0 : 1;
}

}  // namespace tvk::test

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tvk_ui_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // The platform of the caller's display (xcb under Xvfb); offscreen only without one.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    QApplication app(argc, argv);
    tvk::test::PrepareTestApplication(app);
    return tvk::test::Screenshots(QString::fromLocal8Bit(argv[1]));
}

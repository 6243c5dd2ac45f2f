// The screenshots of the README: the program with a few calls in its log, an incoming call, the
// contacts page, a contact's window, the lock screen, the SMS and notes pages, a new message, a
// call list on the temporary contacts page and the account window, each window grabbed as it
// draws itself. Run by scripts/screenshots.sh under Xvfb (any Qt platform works; offscreen too).
//
//   tvk_ui_screenshots OUTPUT_FOLDER
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <ctime>
#include <string>

#include "app/call_outcome.h"
#include "app/cloud_account.h"
#include "app/contacts_hub.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "common/time_text.h"
#include "ui/dialog_slots.h"
#include "ui/message_windows.h"
#include "ui/page_contacts.h"
#include "ui/page_contacts_temporary.h"
#include "ui/page_messages.h"
#include "ui/page_notes.h"
#include "ui/page_records.h"
#include "ui/page_report.h"
#include "ui/sms_new.h"
#include "ui_harness.h"

namespace tvk::test {
namespace {

// Each named call also adds a contact with that name and number, then adds the call itself; calls
// with an empty name add only a log row.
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
            contact.guisudi = hub.Db().Location().Describe(c.phone);
            hub.Db().Contacts().Add(contact);
        }
        CTvkDataCallLog row;
        row.name = c.name;
        row.phone = c.phone;
        row.type = c.type;
        // The call time is counted back from now, e.g. 2400 minutes puts the first call 40 hours
        // ago.
        row.logtime = FormatLogTime(std::time(nullptr) - c.minutesAgo * 60);
        row.guisudi = hub.Db().Location().Describe(c.phone);
        hub.Db().CallLog().Add(row);
    }
}

// A small book: a few names under different letters, one without a name.
void AddSampleContacts(CMainWndUI& hub) {
    const struct {
        const char16_t *name, *phone, *company;
    } book[] = {
        {u"陈静", u"13501234567", u"华东物流"},   {u"Anna Schmidt", u"13911112222", u"Tovrilka GmbH"},
        {u"刘洋", u"18688886666", u""},           {u"周晓燕", u"13700001111", u"周记茶庄"},
        {u"赵磊", u"02161234567", u"上海分公司"}, {u"", u"4008123123", u""},
    };
    for (const auto& c : book) {
        CTvkDataContact contact;
        contact.name = c.name;
        contact.phone = c.phone;
        contact.company = c.company;
        contact.guisudi = hub.Db().Location().Describe(c.phone);
        hub.Db().Contacts().Add(contact);
    }
}

void AddSampleMessages(CMainWndUI& hub) {
    const struct {
        const char16_t* name;
        const char16_t* phone;
        const char16_t* text;
        int minutesAgo;
    } messages[] = {
        {u"王建国", u"13912345678", u"王总您好，报价单已发到您邮箱，请查收。", 3000},
        {u"", u"10086", u"查询话费", 1400},
        {u"李晓梅", u"13800138000", u"明天上午十点的会议改到下午两点，地点不变。", 620},
        {u"张伟", u"18612345678", u"货已发出，顺丰单号稍后发您。", 90},
    };
    for (const auto& m : messages) {
        CTvkDataSMS sms;
        sms.name = m.name;
        sms.phone = m.phone;
        sms.content = m.text;
        sms.smstime = FormatLogTime(std::time(nullptr) - m.minutesAgo * 60);
        sms.guisudi = hub.Db().Location().Describe(m.phone);
        sms.status = kSmsDone;
        hub.Db().Sms().Save(sms);
    }
    const struct {
        const char16_t* name;
        const char16_t* phone;
        const char16_t* text;
        // remindIn is in seconds; 26 * 3600 puts a reminder one day and two hours ahead.
        long long remindIn;  // seconds, 0: no reminder
    } notes[] = {
        {u"王建国", u"13912345678", u"对报价有疑问，周五前回电说明运费。", 0},
        {u"李晓梅", u"13800138000", u"会议改到下午两点，记得带合同原件。", 26 * 3600},
        {u"张伟", u"18612345678", u"确认收货后开发票。", 3 * 86400},
    };
    for (const auto& n : notes) {
        CTvkDataNote note;
        note.name = n.name;
        note.phone = n.phone;
        note.content = n.text;
        // The reminder is stored as seconds since the epoch, or as an empty string for a note
        // without one.
        note.notetime = n.remindIn ? ToU16(std::time(nullptr) + n.remindIn) : u"";
        hub.Db().Notes().Add(note);
    }
}

bool Save(QWidget* w, const QString& path) {
    QTest::qWait(200);  // let the window system map and paint it
    // grab renders the widget itself, so the picture does not depend on what the screen shows.
    const bool ok = w->grab().save(path);
    // Prints one line per picture, so a failed save shows up in the script's output.
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}

}  // namespace

// Sample data goes into the databases before Start, and each picture after the first is taken as
// ok = Save(...) && ok, which calls Save first so every picture is still attempted after an
// earlier failure.
int Screenshots(const QString& folder) {
    QDir().mkpath(folder);
    UiHarness h;
    AddSampleLog(h.Hub());
    AddSampleContacts(h.Hub());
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
    // Puts back the geometry the window had before it was resized, so later pictures use the drawn
    // size.
    h.Window().setGeometry(drawn);
    h.Shell().OpenDialog(DialogKind::kSystem);
    if (QWidget* dialog = UiHarness::TopWindow(QStringLiteral("CSettingSystem"))) {
        ok = Save(dialog, folder + "/management-dialog.png") && ok;
        dialog->close();
    }

    // The temporary contacts page working a call list: one entry with an outcome, one ticked, and
    // the call just made by "拨打下一个" awaiting its outcome in the panel, a remark typed.
    const QString list = QDir::temp().filePath(QStringLiteral("tvk-screenshot-list.xlsx"));
    // Any old copy is removed first, since QFile::copy does not overwrite an existing file.
    QFile::remove(list);
    QFile::copy(QStringLiteral(TVK_WORKBOOK_FIXTURES "/list.xlsx"), list);
    // Both list settings are stored in the INI before the list is loaded and a call is dialled.
    h.Hub().Ini().SetValue(u"call_list_work", u"calling_hours", u"*");
    h.Hub().Ini().SetValue(u"call_list_work", u"countdown_seconds", u"0");
    h.Receive(box, Bytes{0xA5, 0x64, 7, 0, 1, 0, 0x55});  // the box echoes its area code 010
    CCPageContactsTemporary* temp = h.Window().TempContactsPage();
    temp->Logic().Load(list.toStdString(), {0, 1, 2}, true);
    UiHarness::WaitFor([&] { return !temp->Logic().Loading() && !temp->Filling(); });
    temp->Logic().MarkCalled(3, kInterested, u"要报价");
    // Waits until the third entry has no marking pending, before the tick and the dial that
    // follow.
    UiHarness::WaitFor([&] { return temp->Logic().Entries()[2].marking == 0; });
    temp->Logic().SetTicked(3, true);
    h.Window().SelectPage(3);
    h.Window().activateWindow();
    if (QAbstractButton* next = temp->findChild<QAbstractButton*>(QStringLiteral("ButtonDialNext")))
        next->click();
    if (auto* remark = temp->findChild<QLineEdit*>(QStringLiteral("EditOutcomeRemark")))
        remark->setText(QStringLiteral("下午三点后再打"));
    for (QWidget* callWindow : QApplication::topLevelWidgets()) {
        if (callWindow->objectName() == QStringLiteral("CCallOutUI"))
            callWindow->hide();  // the page is the picture
    }
    // Without a visible outcome panel no picture is taken and the run counts as failed.
    ok = temp->OutcomePanel()->isVisible() && Save(&h.Window(), folder + "/call-list.png") && ok;
    temp->Logic().SkipOutcome();
    h.Receive(box, ShortFrame(0x14));  // the call ends
    h.Window().SelectPage(0);
    QFile::remove(list);

    // A caller ID of twelve digits on the fixed line brings up the incoming-call window grabbed
    // next.
    h.Receive(box, FixedCallerFrame("013800138000"));
    QWidget* call = UiHarness::TopWindow(QStringLiteral("CCallInUI"));
    ok = call && Save(call, folder + "/incoming-call.png") && ok;
    h.Receive(box, ShortFrame(0x14));

    h.Window().SelectPage(2);
    UiHarness::WaitFor([&] { return !h.Window().ContactsPage()->Loading(); });
    ok = Save(&h.Window(), folder + "/contacts.png") && ok;
    CTvkDataNote note;
    note.phone = u"13800138000";
    note.name = u"李晓梅";
    note.content = u"周五前回电确认报价";
    h.Hub().Db().Notes().Add(note);
    // The contact AddSampleLog stored for this number is extended with more fields before its
    // window is opened.
    CTvkDataContact li = h.Hub().Db().Contacts().ByNumber(u"13800138000");
    li.email = u"lixiaomei@example.com";
    li.company = u"杭州南山贸易有限公司";
    li.home = u"杭州市西湖区文三路 90 号";
    li.guisudi = h.Hub().Db().Location().Describe(li.phone);
    h.Hub().Db().Contacts().Update(li);
    h.Hub().Contacts().OpenContactOfNumber(u"13800138000");
    QWidget* contact = UiHarness::TopWindow(QStringLiteral("CContactInfo"));
    ok = contact && Save(contact, folder + "/contact-window.png") && ok;
    h.Hub().Contacts().CloseWindow();
    h.Window().SelectPage(0);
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
    // The account with a local password hash is stored before Lock() is called.
    h.Hub().Db().Users().Save(account);
    h.Hub().Lock();
    ok = Save(&h.Window(), folder + "/lock-screen.png") && ok;
    return ok ? 0 : 1;
}

// A month of an office's calls with their outcomes, for the report page: more calls in the
// mornings and early afternoons, fewer at the weekend, a missed call now and then.
void AddSampleMonth(CMainWndUI& hub) {
    const char16_t* numbers[] = {u"13912345678", u"01062345678",  u"02168881234", u"13800138000",
                                 u"18612345678", u"075512345678", u"13700137000", u"02087654321"};
    // A fixed seed makes the month the same on every run; next(n) takes the upper bits of a linear
    // congruential step, modulo n.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const std::time_t now = std::time(nullptr);
    hub.Db().UserDb().InTransaction([&] {
        for (int day = 29; day >= 0; --day) {
            std::tm local{};
            const std::time_t at = now - day * 86400;
            localtime_r(&at, &local);
            const bool weekend = local.tm_wday == 0 || local.tm_wday == 6;
            // Weekend days get 2 to 4 calls, weekdays 8 to 15.
            const int calls = weekend ? 2 + static_cast<int>(next(3)) : 8 + static_cast<int>(next(8));
            for (int i = 0; i < calls; ++i) {
                // The hour is 9 to 11 or 13 to 17, picked one or the other by next(2).
                const int hour = static_cast<int>((next(2) ? 9 + next(3) : 13 + next(5)));
                local.tm_hour = hour;
                local.tm_min = static_cast<int>(next(60));
                local.tm_sec = 0;
                const std::time_t when = std::mktime(&local);
                // Times later than now on today's date are skipped; their random draws are already
                // made, so the rest of the sequence stays the same.
                if (when > now)
                    continue;
                CTvkDataCallLog row;
                row.phone = numbers[next(8)];
                // The call type is drawn from 1 to 4.
                row.type = static_cast<int>(1 + next(4));
                row.logtime = FormatLogTime(when);
                hub.Db().CallLog().Add(row);
                const bool answered = next(5) != 0;
                // LastInsertId is the row just added; four calls in five are answered and get a
                // value from 20 to 419, the rest get 0.
                hub.Db().CallLog().SetOutcome(static_cast<int>(hub.Db().UserDb().LastInsertId()), answered,
                                              answered ? static_cast<int>(20 + next(400)) : 0);
            }
        }
    });
}

// The report page over the last 30 days, at the drawn size and at the smallest window.
int ReportScreenshots(const QString& folder) {
    UiHarness h;
    AddSampleLog(h.Hub());
    AddSampleMonth(h.Hub());
    h.Start();
    h.Window().SelectPage(TvkDialer::kReportPage);
    CPageReport* page = h.Window().ReportPage();
    page->RangeBox()->setCurrentIndex(CPageReport::kLast30Days);
    // Waits until the report in view holds all 30 days.
    UiHarness::WaitFor([&] { return page->Shown() && page->Shown()->days.size() == 30; });
    bool ok = Save(&h.Window(), folder + "/report.png");
    h.Window().resize(TvkDialer::kMinimumSize);
    ok = Save(&h.Window(), folder + "/report-small.png") && ok;
    return ok ? 0 : 1;
}

int MessageScreenshots(const QString& folder) {
    UiHarness h;
    AddSampleLog(h.Hub());
    AddSampleMessages(h.Hub());
    h.Start();
    h.Window().SelectPage(1);
    UiHarness::WaitFor([&] { return !h.Window().SmsPage()->Loading(); });
    bool ok = Save(&h.Window(), folder + "/sms.png");
    h.Window().SelectPage(4);
    UiHarness::WaitFor([&] { return !h.Window().NotesPage()->Loading(); });
    ok = Save(&h.Window(), folder + "/notes.png") && ok;

    CSmsNew* sms = h.Shell().Messages()->OpenNewSms(QStringLiteral("13800138000"));
    sms->AddRecipient(QStringLiteral("王建国"), QStringLiteral("13912345678"));
    sms->SetText(QStringLiteral("各位好，本周六仓库盘点，下午三点前请把出库单交到前台。"));
    ok = sms && Save(sms, folder + "/sms-new.png") && ok;
    return ok ? 0 : 1;
}

// Every page (call log, SMS, contacts, call list, notes, report) with sample data at the smallest window
// and at 1366 x 768, for checking by eye that texts fit (page-<n>-<width>x<height>.png).
int PageScreenshots(const QString& folder) {
    QDir().mkpath(folder);
    UiHarness h;
    AddSampleLog(h.Hub());
    AddSampleContacts(h.Hub());
    AddSampleMessages(h.Hub());
    h.Start();
    const QString list = QDir::temp().filePath(QStringLiteral("tvk-screenshot-pages.xlsx"));
    QFile::remove(list);
    QFile::copy(QStringLiteral(TVK_WORKBOOK_FIXTURES "/list.xlsx"), list);
    CCPageContactsTemporary* temp = h.Window().TempContactsPage();
    temp->Logic().Load(list.toStdString(), {0, 1, 2}, true);
    UiHarness::WaitFor([&] { return !temp->Logic().Loading() && !temp->Filling(); });
    bool ok = true;
    for (const QSize size : {TvkDialer::kMinimumSize, QSize(1366, 768)}) {
        h.Window().resize(size);
        // Pages run from 0 through kReportPage; the wait below covers every loading page,
        // whichever one is selected.
        for (int page = 0; page <= TvkDialer::kReportPage; ++page) {
            h.Window().SelectPage(page);
            UiHarness::WaitFor([&] {
                return !h.Window().Records()->Loading() && !h.Window().ContactsPage()->Loading() &&
                       !h.Window().SmsPage()->Loading() && !h.Window().NotesPage()->Loading();
            });
            // E.g. the contacts page at 1366 x 768 becomes page-2-1366x768.png.
            ok = Save(&h.Window(), QStringLiteral("%1/page-%2-%3x%4.png")
                                       .arg(folder)
                                       .arg(page)
                                       .arg(size.width())
                                       .arg(size.height())) &&
                 ok;
        }
    }
    QFile::remove(list);
    return ok ? 0 : 1;
}

}  // namespace tvk::test

int main(int argc, char** argv) {
    // The page mode needs exactly --pages followed by the folder.
    const bool pages = argc == 3 && std::string(argv[1]) == "--pages";
    if (argc != 2 && !pages) {
        std::fprintf(stderr, "usage: tvk_ui_screenshots [--pages] OUTPUT_FOLDER\n");
        return 2;
    }
    // The platform of the caller's display (xcb under Xvfb); offscreen only without one.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tvk::test::UiTestEnvironment environment;
    QApplication app(argc, argv);
    tvk::test::PrepareTestApplication(app);
    // The folder is the last argument in both forms.
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (pages)
        return tvk::test::PageScreenshots(folder);
    // Screenshots runs first because it is the one that creates the output folder the other two
    // write into.
    const int calls = tvk::test::Screenshots(folder);
    const int messages = tvk::test::MessageScreenshots(folder);
    // All three runs happen, each with its own harness; the exit code is 0 only when every one of
    // them succeeded.
    return tvk::test::ReportScreenshots(folder) == 0 && messages == 0 ? calls : 1;
}

// The rules the pages and dialogs reach only through their interfaces, as the hub answers them:
// the call log's rows (read off the UI thread, the newest first), day filter and deletes; the
// management link's address; the automatic recording switch; the number-location answer; where
// the file choosers open; and the call list's remembered letters and folder.
#include "app/hub_hosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "../workbook/workbook_fixtures.h"
#include "app/call_log_reader.h"
#include "app/contacts_hub.h"
#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

class HubHostsTest : public test::HubFixture {
  protected:
    HubHosts& Hosts() { return hub_->Hosts(); }
    void AddCall(const std::u16string& phone, const std::u16string& logtime) {
        CTvkDataCallLog call;
        call.phone = phone;
        call.logtime = logtime;
        call.type = kCallFixedIn;
        ASSERT_TRUE(hub_->Db().CallLog().Add(call));
    }
    // `count` calls of the current account in one transaction, numbered 1.. in the order added.
    void AddCalls(int count) {
        ASSERT_TRUE(hub_->Db().UserDb().InTransaction([&] {
            for (int i = 1; i <= count; ++i)
                AddCall(u"139" + ToU16(10000000 + i), u"2024/03/05 09:00:00");
        }));
    }
    // Every part the call-log page would be shown of one read, in order, with `complete`.
    struct Parts {
        std::vector<std::vector<CTvkDataCallLog>> rows;
        std::vector<bool> complete;
    };
    Parts ListCallLog(const std::optional<DayRange>& day) {
        auto parts = std::make_shared<Parts>();
        Hosts().CallLog().ListCallLog(day, [parts](std::vector<CTvkDataCallLog> rows, bool complete) {
            parts->rows.push_back(std::move(rows));
            parts->complete.push_back(complete);
        });
        EXPECT_TRUE(Until([&] { return !parts->complete.empty() && parts->complete.back(); }));
        return *parts;
    }
    // The whole list of one read.
    std::vector<CTvkDataCallLog> LoadCallLog(const std::optional<DayRange>& day) {
        Parts parts = ListCallLog(day);
        return parts.rows.empty() ? std::vector<CTvkDataCallLog>{} : parts.rows.back();
    }
    static std::vector<int> Ids(const std::vector<CTvkDataCallLog>& rows) {
        std::vector<int> ids;
        for (const auto& r : rows)
            ids.push_back(r.id);
        return ids;
    }
};

// ---- the call-log page ---------------------------------------------------------------------------

TEST_F(HubHostsTest, TheCallLogListsTheDayAskedForWithTheBooksNames) {
    CTvkDataContact zhang;
    zhang.name = u"张三";
    zhang.phone = u"13800138000";
    ASSERT_TRUE(hub_->Db().Contacts().Add(zhang));
    AddCall(u"13800138000", u"2024/03/05 09:00:00");
    AddCall(u"13900139000", u"2024/03/06 10:00:00");
    AddCall(u"13800138000", u"2024/03/06 23:59:59");

    CallLogHost& log = Hosts().CallLog();
    const auto all = LoadCallLog(std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].logtime, u"2024/03/06 23:59:59");  // newest first
    EXPECT_EQ(all[0].name, u"张三");
    EXPECT_EQ(all[1].name, u"");

    const auto day = log.CheckDay(u"2024", u"3", u"6");
    ASSERT_TRUE(day);
    const auto sixth = LoadCallLog(day);
    ASSERT_EQ(sixth.size(), 2u);
    EXPECT_EQ(sixth[1].phone, u"13900139000");

    const size_t notices = shell_.notices().size();
    for (const auto& [y, m, d] :
         {std::tuple{u"2024", u"13", u"1"}, {u"2023", u"2", u"29"}, {u"", u"3", u"6"}}) {
        EXPECT_FALSE(log.CheckDay(y, m, d)) << U8(y) << "/" << U8(m) << "/" << U8(d);
        EXPECT_EQ(shell_.notices().back(), u"请输入正确的日期");
    }
    EXPECT_EQ(shell_.notices().size(), notices + 3);
}

TEST_F(HubHostsTest, DeletingCallsSaysWhetherTheDatabaseTookIt) {
    AddCall(u"13800138000", u"2024/03/05 09:00:00");
    AddCall(u"13900139000", u"2024/03/06 10:00:00");
    CallLogHost& log = Hosts().CallLog();
    const auto rows = LoadCallLog(std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(log.DeleteCalls({}));  // nothing ticked: nothing to reload
    EXPECT_TRUE(log.DeleteCalls({rows[1].id}));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "1");
    EXPECT_EQ(Scalar("select phone from table_log"), "13900139000");
}

// A long log comes first as its newest calls, read by a query of their own, then whole: the
// first part is exactly the beginning of the whole log, both with the book's names and neither
// with another account's calls. A day's calls come whole at once.
TEST_F(HubHostsTest, ALongLogShowsItsNewestCallsFirst) {
    constexpr int kHead = CallLogReader::kHeadRows;
    CTvkDataContact named;
    named.name = u"王五";
    named.phone = u"13910000001";  // the first call's number
    ASSERT_TRUE(hub_->Db().Contacts().Add(named));
    hub_->Session().SetScope(u"B");
    AddCall(u"1", u"2024/01/05 09:00:00");  // another account's call
    hub_->Session().SetScope(u"");
    AddCalls(kHead * 3);

    const Parts parts = ListCallLog(std::nullopt);
    ASSERT_EQ(parts.complete, (std::vector<bool>{false, true}));
    const auto& head = parts.rows[0];
    const auto& whole = parts.rows[1];
    ASSERT_EQ(whole.size(), size_t(kHead * 3));
    ASSERT_EQ(head.size(), size_t(kHead));
    EXPECT_EQ(Ids(head), Ids({whole.begin(), whole.begin() + kHead}));
    EXPECT_EQ(whole.front().phone, u"139" + ToU16(10000000 + kHead * 3));  // newest first
    EXPECT_EQ(whole.back().name, u"王五");
    for (const auto& rows : parts.rows) {
        for (const auto& call : rows)
            EXPECT_NE(call.phone, u"1");
    }

    // A log of a screenful or less, and any day, come whole.
    const auto day = Hosts().CallLog().CheckDay(u"2024", u"3", u"5");
    ASSERT_TRUE(day);
    const Parts ofDay = ListCallLog(day);
    EXPECT_EQ(ofDay.complete, std::vector<bool>{true});
    EXPECT_EQ(ofDay.rows.back().size(), size_t(kHead * 3));
    ASSERT_TRUE(hub_->Db().UserDb().InTransaction([&] {
        for (int i = 0; i < kHead * 3 - 5; ++i)
            hub_->Db().CallLog().Delete(whole[static_cast<size_t>(i)].id);
    }));
    const Parts small = ListCallLog(std::nullopt);
    EXPECT_EQ(small.complete, std::vector<bool>{true});
    EXPECT_EQ(small.rows.back().size(), 5u);
}

// A newer reload supersedes the older ones: only the newest list is ever shown, and a cancelled
// one never is.
TEST_F(HubHostsTest, ANewerCallLogReadSupersedesTheOlderOnes) {
    AddCalls(CallLogReader::kHeadRows * 5);
    AddCall(u"13800138000", u"2024/03/07 10:00:00");
    CallLogHost& log = Hosts().CallLog();
    std::vector<std::string> shown;
    auto ask = [&](const std::string& what, std::optional<DayRange> day) {
        log.ListCallLog(day, [&, what](std::vector<CTvkDataCallLog> rows, bool complete) {
            shown.push_back(what + (complete ? " whole " : " first ") + std::to_string(rows.size()));
        });
    };
    ask("all", std::nullopt);
    ask("all again", std::nullopt);
    ask("7th", DayRange{u"2024/03/07 00:00:00", u"2024/03/07 23:59:59"});
    ASSERT_TRUE(Until([&] { return !shown.empty(); }));
    // Whatever the worker had begun meanwhile, nothing of the older requests arrives later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shown, std::vector<std::string>{"7th whole 1"});

    ask("all", std::nullopt);
    log.CancelCallLog();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shown.size(), 1u);
}

// A reader that goes while its reads are queued or running (the program ends during a read)
// hands nothing to the UI thread afterwards: its results name a reader that is gone.
TEST_F(HubHostsTest, ACallLogReaderThatGoesHandsNothingOverAfterwards) {
    AddCalls(3000);
    const std::u16string path = U16(docs_ + "/TovrilkaDialer/Data/db_dialer.db");
    int shown = 0;
    for (int wait : {0, 1, 5, 20}) {
        auto reader = std::make_unique<CallLogReader>(loop_, path);
        reader->Read(u"", std::nullopt, [&](std::vector<CTvkDataCallLog>, bool) { ++shown; });
        reader->Release(std::vector<CTvkDataCallLog>(1000));
        reader->Read(u"", std::nullopt, [&](std::vector<CTvkDataCallLog>, bool) { ++shown; });
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        reader.reset();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop_.runPending();
    EXPECT_EQ(shown, 0);
}

// ---- the settings dialogs and the menu -----------------------------------------------------------

TEST_F(HubHostsTest, TheManagementLinkKeepsOnlyAnAddressItCanMatch) {
    SettingsHost& settings = Hosts().Settings();
    struct Case {
        MgmtLinkForm form;
        std::optional<MgmtLinkRefusal::Field> refused;
        std::u16string text;
    };
    const Case cases[] = {
        {{u"300.1.1.1", u"9090", u"u42"}, MgmtLinkRefusal::Field::kIp, u"请输入正确的IP地址"},
        {{u"192.168.1.20", u"0", u"u42"}, MgmtLinkRefusal::Field::kPort, u"请输入1-65535之间的端口号"},
        {{u"192.168.1.20", u"65536", u"u42"}, MgmtLinkRefusal::Field::kPort, u"请输入1-65535之间的端口号"},
    };
    for (const Case& c : cases) {
        const auto refusal = settings.SaveMgmtLink(c.form);
        ASSERT_TRUE(refusal) << U8(c.form.ip) << ":" << U8(c.form.port);
        EXPECT_EQ(refusal->field, *c.refused);
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_TRUE(hub_->Ini().GetValue(u"mgmt", u"ip").empty());  // nothing of it saved
    }
    EXPECT_FALSE(settings.SaveMgmtLink({u"192.168.1.20", u"9090", u"u42"}));
    const MgmtLinkForm saved = settings.MgmtLink();
    EXPECT_EQ(saved.ip, u"192.168.1.20");
    EXPECT_EQ(saved.port, u"9090");
    EXPECT_EQ(saved.userid, u"u42");
    // An empty form clears the address: the link accepts any peer again.
    EXPECT_FALSE(settings.SaveMgmtLink({u"", u"", u""}));
    EXPECT_EQ(hub_->Ini().GetValue(u"mgmt", u"ip"), u"");
}

TEST_F(HubHostsTest, AutomaticRecordingNeedsABoxAndFollowsItsAnswer) {
    SettingsHost& settings = Hosts().Settings();
    const int before = settings.Settings().rec_auto;
    settings.ToggleAutoRecord();
    EXPECT_EQ(shell_.notices().back(), u"请先连接设备后在设置自动录音");
    EXPECT_EQ(settings.Settings().rec_auto, before);

    ASSERT_EQ(before, 0);
    auto box = Plug(u"box");
    const size_t notices = shell_.notices().size();
    settings.ToggleAutoRecord();
    EXPECT_EQ(WaitFrames(box, 1).back(),
              (test::Bytes{0xA5, 0xA2, 0x04, 0x55}));  // the box is asked to switch on
    EXPECT_EQ(shell_.notices().size(), notices);
    EXPECT_EQ(settings.Settings().rec_auto, 0);  // until it agrees
    Receive(box, {0xA5, 0xA4, 0x04, 0x55});
    EXPECT_EQ(settings.Settings().rec_auto, 1);
}

TEST_F(HubHostsTest, TheLocationDialogsAnswer) {
    NumberLocationHost& location = Hosts().NumberLocation();
    EXPECT_EQ(location.DescribeNumber(u""), u"请输入号码");
    EXPECT_EQ(location.DescribeNumber(u"13800138000"), u"归属地：移动|北京\n区号：010");
    EXPECT_EQ(location.DescribeNumber(u"+86 138-0013-8000"), u"归属地：移动|北京\n区号：010");
}

// ---- the program's frame ---------------------------------------------------------------------------

TEST_F(HubHostsTest, FileChoosersOpenInTheDocumentsFolder) {
    DesktopHost& desktop = Hosts().Desktop();
    EXPECT_EQ(std::filesystem::path(desktop.DocumentsFolder()),
              std::filesystem::absolute(docs_).lexically_normal());
    EXPECT_EQ(desktop.WebPageAddress(u"help"), u"");
    hub_->Ini().SetValue(u"web", u"help", u"https://help.example/");
    EXPECT_EQ(desktop.WebPageAddress(u"help"), u"https://help.example/");
}

TEST_F(HubHostsTest, TheCallListRemembersItsLettersAndFolder) {
    CallListHost& list = Hosts().CallList();
    EXPECT_EQ(list.LastLetters().name, u"");
    EXPECT_EQ(list.ImportFolder(), Hosts().Desktop().DocumentsFolder());

    const std::string folder = dir_.file("lists");
    std::filesystem::create_directories(folder);
    const std::string path = test::CopyFixture(folder, "list.xlsx");
    list.ImportChosen(path, u"a", u"B", u"");
    ASSERT_TRUE(Until([&] { return !list.Loading(); }));
    const CallListHost::Letters letters = list.LastLetters();
    EXPECT_EQ(letters.name, u"a");  // as typed
    EXPECT_EQ(letters.number, u"B");
    EXPECT_EQ(letters.remark, u"");
    EXPECT_EQ(list.ImportFolder(), folder);

    // The folder went: the documents folder again.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(list.ImportFolder(), Hosts().Desktop().DocumentsFolder());
}

}  // namespace
}  // namespace tvk

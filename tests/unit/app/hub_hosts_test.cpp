// The rules the pages and dialogs reach only through their interfaces, as the hub answers them:
// the call log's rows, day filter and deletes; the management link's address; the automatic
// recording switch; the number-location answer; where the file choosers open; and the call
// list's remembered letters and folder.
#include "app/hub_hosts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../workbook/workbook_fixtures.h"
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
    const auto all = log.LoadCallLog(std::nullopt);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].logtime, u"2024/03/06 23:59:59");  // newest first
    EXPECT_EQ(all[0].name, u"张三");
    EXPECT_EQ(all[1].name, u"");

    const auto day = log.CheckDay(u"2024", u"3", u"6");
    ASSERT_TRUE(day);
    const auto sixth = log.LoadCallLog(day);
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
    const auto rows = log.LoadCallLog(std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(log.DeleteCalls({}));  // nothing ticked: nothing to reload
    EXPECT_TRUE(log.DeleteCalls({rows[1].id}));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "1");
    EXPECT_EQ(Scalar("select phone from table_log"), "13900139000");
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

// What happens to calls, recordings and settings when the database or the disk will not take
// them: another program reading or writing the database, a full disk. Nothing is lost silently:
// the user is told once, the call-log rows and recording links are kept and written in order as
// soon as the database takes writes again, and a recording counts as filed only once its row
// names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/text.h"
#include "support/hub_fixture.h"
#include "support/small_disk.h"
#include "support/sql.h"
#include "unit/call/test_audio.h"

namespace tvk {
namespace {

using test::Bytes;

Bytes CallerFrame(uint8_t code, const std::string& digits) {
    Bytes f{0xA5, code, static_cast<uint8_t>(12 + digits.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : digits)
        f.push_back(static_cast<uint8_t>(c - '0'));
    f.push_back(0x55);
    return f;
}
Bytes FixedCaller(const std::string& digits) {
    return CallerFrame(0x30, digits);
}
Bytes MissedCaller(const std::string& digits) {
    return CallerFrame(0x32, digits);
}
Bytes Short(uint8_t code) {
    return {0xA5, code, 0x04, 0x55};
}
Bytes SerialAudio() {
    Bytes block(62);
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<uint8_t>(128 + 100 * ((k / 8) % 2 ? 1 : -1));
    return block;
}

constexpr const char16_t* kKeptText = u"数据库暂时无法写入";
constexpr const char16_t* kRecordingText = u"录音文件写入失败";
constexpr const char16_t* kSettingsText = u"设置保存失败";

class DbFaults : public test::HubFixture {
  public:
    // For the table of setting changes below.
    void StorePrefixFor(const BoxPtr& box, const std::string& digits) { StorePrefix(box, digits); }
    void StoreAreaCodeFor(const BoxPtr& box, const std::string& digits) { StoreAreaCode(box, digits); }
    void ReceiveFor(const BoxPtr& box, Bytes frame) { Receive(box, std::move(frame)); }

  protected:
    std::string DbPath() const { return docs_ + "/TovrilkaDialer/Data/db_dialer.db"; }
    size_t NoticesWith(const std::u16string& part) const {
        const auto& all = shell_.notices();
        return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const std::u16string& n) {
            return n.find(part) != std::u16string::npos;
        }));
    }
    void Record(const BoxPtr& box, int blocks) {
        Receive(box, Short(0xA0));
        for (int i = 0; i < blocks; ++i)
            Deliver(box, DeviceMessage::kAudio, SerialAudio());
    }
};

// Another program that reads the database in a long transaction does not keep the program from
// writing: the call's row is stored at once.
TEST_F(DbFaults, ReaderHoldingTheDatabaseCostsNoCall) {
    auto box = Plug(u"box", 0, 2);
    test::OtherConnection reader(DbPath());
    ASSERT_TRUE(reader.Exec("begin; select count(*) from table_log;"));
    Receive(box, FixedCaller("013912345678"));
    EXPECT_EQ(Scalar("select phone from table_log"), "13912345678");
    EXPECT_EQ(NoticesWith(kKeptText), 0u);
    EXPECT_TRUE(reader.Exec("commit"));
}

// A writer that holds the database past the busy wait: the rows and the recording link are kept,
// the user is told once, and all of it is written, in order, once the writer lets go. The
// recording is reported filed only then.
TEST_F(DbFaults, WriterHoldingTheDatabaseDelaysCallsButLosesNone) {
    auto box = Plug(u"box", 0, 2);
    test::OtherConnection writer(DbPath());
    ASSERT_TRUE(writer.Exec("begin immediate; insert into table_template(title, content) values('t', 'c');"));

    Receive(box, FixedCaller("013912345678"));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    ICallBase* first = hub_->CallWindows()[0].get();
    Record(box, 50);
    const std::u16string recording = first->RecordName();
    Receive(box, Short(0xA1));  // filed into the row that is not written yet
    Receive(box, Short(0x14));  // hang-up: the window goes
    Receive(box, MissedCaller("013800138000"));
    Receive(box, FixedCaller("62345678"));

    EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
    EXPECT_EQ(NoticesWith(kKeptText), 1u);
    LocalNoticeState::StatusNotice status = hub_->Notices().TakeStatusNotice();
    EXPECT_NE(status.type, 3) << "reported filed before its row names it";

    ASSERT_TRUE(writer.Exec("commit"));
    ASSERT_TRUE(Until([&] { return Scalar("select count(*) from table_log") == "3"; }, 20));
    EXPECT_EQ(Scalar("select group_concat(phone || ':' || type || ':' || recordid, ',') from"
                     " (select * from table_log order by id)"),
              "13912345678:3:" + U8(recording) + ",13800138000:5:,62345678:3:");
    EXPECT_TRUE(std::filesystem::exists(RecFolder() + U8(recording) + ".mp3"));
    // Filed now, and reported.
    ASSERT_TRUE(Until([&] {
        status = hub_->Notices().TakeStatusNotice();
        return status.type == 3;
    }));
    EXPECT_EQ(status.rpath, U16(RecFolder() + U8(recording) + ".mp3"));
    EXPECT_EQ(NoticesWith(kKeptText), 1u);

    // The open window's row is a real one now: its recording goes straight in.
    Record(box, 10);
    const std::u16string second = hub_->CallWindows().back()->RecordName();
    Receive(box, Short(0xA1));
    EXPECT_EQ(Scalar("select recordid from table_log where phone='62345678'"), U8(second));
}

// Kept entries get a last chance when the program ends.
TEST_F(DbFaults, KeptRowsAreWrittenOnTheWayOut) {
    auto box = Plug(u"box", 0, 2);
    test::OtherConnection writer(DbPath());
    ASSERT_TRUE(writer.Exec("begin immediate; insert into table_template(title, content) values('t', 'c');"));
    Receive(box, MissedCaller("013800138000"));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer.Exec("commit");
    });
    hub_.reset();
    release.join();
    EXPECT_EQ(Scalar("select phone from table_log"), "13800138000");
}

// Settings the database does not take: the user is told, and the program goes on with the
// values the database holds.
struct SettingCase {
    const char* name;
    std::function<void(CMainWndUI&, DbFaults&, const BoxPtr&)> change;
};

class SettingsNotSaved : public DbFaults, public testing::WithParamInterface<SettingCase> {};

TEST_P(SettingsNotSaved, ReportedAndNotKept) {
    auto box = Plug(u"box", 0, 2);
    const CTvkDataSet before = hub_->Settings();
    test::OtherConnection writer(DbPath());
    ASSERT_TRUE(writer.Exec("begin immediate; update table_set set remark='held' where id=1;"));
    GetParam().change(*hub_, *this, box);
    const CTvkDataSet after = hub_->Settings();
    EXPECT_EQ(NoticesWith(kSettingsText), 1u);
    EXPECT_EQ(after.ip_switch, before.ip_switch);
    EXPECT_EQ(after.ip_no, before.ip_no);
    EXPECT_EQ(after.proxy_ip, before.proxy_ip);
    EXPECT_EQ(after.proxy_port, before.proxy_port);
    EXPECT_EQ(after.remind_switch, before.remind_switch);
    EXPECT_EQ(after.rec_contrl, before.rec_contrl);
    EXPECT_EQ(after.fcode, before.fcode);
    EXPECT_EQ(after.ccode, before.ccode);
    EXPECT_EQ(after.rec_auto, before.rec_auto);
    ASSERT_TRUE(writer.Exec("rollback"));
}

INSTANTIATE_TEST_SUITE_P(
    Setters, SettingsNotSaved,
    testing::Values(
        SettingCase{"IpSwitch", [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.SetIpSwitch(1); }},
        SettingCase{"IpNumber", [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.SetIpNumber(u"17951"); }},
        SettingCase{"Proxy",
                    [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.SetProxy(u"10.0.0.1", u"3128"); }},
        SettingCase{"PopUp", [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.SetRemindSwitch(0); }},
        SettingCase{"RecordingControl",
                    [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.SetRecControl(0); }},
        SettingCase{"ScreenCapture", [](CMainWndUI& hub, DbFaults&, const BoxPtr&) { hub.ToggleShortcut(); }},
        SettingCase{"PrefixEcho",
                    [](CMainWndUI&, DbFaults& f, const BoxPtr& box) { f.StorePrefixFor(box, "9"); }},
        SettingCase{"AreaCodeEcho",
                    [](CMainWndUI&, DbFaults& f, const BoxPtr& box) { f.StoreAreaCodeFor(box, "021"); }},
        SettingCase{"AutoRecordAccepted",
                    [](CMainWndUI& hub, DbFaults& f, const BoxPtr& box) {
                        hub.RequestAutoRecord(true);
                        f.ReceiveFor(box, Short(0xA4));
                    }},
        SettingCase{"BoxAutoRecordSwitch",
                    [](CMainWndUI&, DbFaults& f, const BoxPtr& box) { f.ReceiveFor(box, Short(0xAB)); }}),
    [](const testing::TestParamInfo<SettingCase>& p) { return std::string(p.param.name); });

// A batch whose rows the database does not take is rolled back whole and reported.
TEST_F(DbFaults, BatchThatCannotBeStoredIsRolledBackAndReported) {
    test::OtherConnection writer(DbPath());
    ASSERT_TRUE(writer.Exec("begin immediate; insert into table_template(title, content) values('t', 'c');"));
    std::vector<CTvkDataContact> batch(2);
    batch[0].name = u"王小明";
    batch[0].phone = u"13912345678";
    batch[1].name = u"李四";
    batch[1].phone = u"13800138000";
    EXPECT_FALSE(hub_->AddContactsBatch(batch));
    ASSERT_FALSE(shell_.notices().empty());
    EXPECT_EQ(shell_.notices().back(), u"批量添加联系人失败");
    ASSERT_TRUE(writer.Exec("commit"));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_TRUE(hub_->AddContactsBatch(batch));
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
}

// ---- a full disk ----

class DbFaultsOnASmallDisk : public DbFaults {
  protected:
    void SetUp() override {
        const std::string docs = dir_.file("docs");
        std::filesystem::create_directories(docs);
        if (auto why = disk_.Mount(docs, 2 << 20))
            GTEST_SKIP() << "no small disk for this test: " << *why;
        DbFaults::SetUp();
    }
    void TearDown() override {
        DbFaults::TearDown();
        disk_.Free();
    }
    test::SmallDisk disk_;
};

// The disk fills during a recording: the recording stops growing and stays playable, the user is
// told once, and when there is room again the recording is linked to its call and the calls that
// came meanwhile are logged.
TEST_F(DbFaultsOnASmallDisk, FullDiskKeepsThePlayableRecordingLinkedToItsCall) {
    auto box = Plug(u"box", 0, 2);
    Receive(box, FixedCaller("013912345678"));
    ICallBase* w = hub_->CallWindows().at(0).get();
    Record(box, 200);
    const std::u16string recording = w->RecordName();
    const std::string file = RecFolder() + U8(recording) + ".mp3";
    const auto written = std::filesystem::file_size(file);
    ASSERT_GT(written, 0u);

    disk_.Fill();
    for (int i = 0; i < 300; ++i)
        Deliver(box, DeviceMessage::kAudio, SerialAudio());
    Receive(box, Short(0xA1));
    Receive(box, FixedCaller("62345678"));
    EXPECT_EQ(NoticesWith(kRecordingText), 1u);  // one notice, not one per block
    EXPECT_EQ(NoticesWith(kKeptText), 1u);
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), "");
    const auto decodedWhileFull = test::DecodeMp3(file);
    ASSERT_TRUE(decodedWhileFull.ok) << decodedWhileFull.error;
    EXPECT_GT(decodedWhileFull.Seconds(), 0.5);

    disk_.Free();
    ASSERT_TRUE(Until([&] { return Scalar("select count(*) from table_log") == "2"; }, 20));
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(recording));
    EXPECT_EQ(Scalar("select phone from table_log where id=2"), "62345678");
    const auto decoded = test::DecodeMp3(file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_NEAR(decoded.Seconds(), decodedWhileFull.Seconds(), 0.05);
}

}  // namespace
}  // namespace tvk

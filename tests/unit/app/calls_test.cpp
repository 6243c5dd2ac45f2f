// Incoming and missed calls, call windows bound to their box, recordings filed into their row,
// and playback of a recording.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

using test::Bytes;

Bytes FixedCaller(const std::string& digits) {
    Bytes f{0xA5, 0x30, static_cast<uint8_t>(12 + digits.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : digits)
        f.push_back(static_cast<uint8_t>(c - '0'));
    f.push_back(0x55);
    return f;
}
Bytes Short(uint8_t code) {
    return {0xA5, code, 0x04, 0x55};
}

class Calls : public test::HubFixture {};

TEST(NormaliseIncoming, TrunkPrefixAndCountryCode) {
    const std::pair<std::u16string, std::u16string> cases[] = {{u"013912345678", u"13912345678"},
                                                               {u"01062345678", u"01062345678"},
                                                               {u"+8613912345678", u"13912345678"},
                                                               {u"0123", u"123"},
                                                               {u"01", u"01"},
                                                               {u"", u""}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CMainWndUI::NormaliseIncoming(in), out) << U8(in);
}

TEST_F(Calls, IncomingFixedLineCallIsLoggedAndPopsUpBoundToItsBoxAndRow) {
    auto box = Plug(u"box");
    CTvkDataContact c;
    c.name = u"李四";
    c.phone = u"13912345678";
    ASSERT_TRUE(hub_->AddContact(c));
    Receive(box, FixedCaller("013912345678"));
    EXPECT_EQ(Scalar("select type || '|' || phone || '|' || name || '|' || guisudi from table_log"),
              "3|13912345678|李四|" + U8(hub_->NumberLocation(u"13912345678")));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    ICallBase* w = hub_->CallWindows()[0].get();
    EXPECT_FALSE(w->IsOutgoing());
    EXPECT_EQ(w->GetBox(), box);
    EXPECT_EQ(w->GetLogId(), 1);
    EXPECT_EQ(w->Title(), u"固话来电");
    auto& view = ViewOf(w);
    EXPECT_TRUE(view.Shown());
    EXPECT_EQ(view.Text("labelName"), u"李四");
    EXPECT_EQ(view.Text("labelPhone"), u"13912345678");
    EXPECT_FALSE(view.Visible("LabelREC"));
    EXPECT_TRUE(view.Enabled("ButtonRecord"));
    EXPECT_EQ(shell_.reloads(Page::kCallLog), 1);
}

TEST_F(Calls, WithThePopUpOffOnlyTheRowIsWritten) {
    auto box = Plug(u"box");
    hub_->SetRemindSwitch(0);
    Receive(box, FixedCaller("62345678"));
    EXPECT_EQ(Scalar("select type || '|' || phone || '|' || name from table_log"), "3|62345678|");
    EXPECT_TRUE(hub_->CallWindows().empty());
}

TEST_F(Calls, UnknownCallerAndPhoneCalls) {
    auto box = Plug(u"box");
    Bytes phone{0xA5, 0x34, 7, 1, 2, 3, 0x55};
    Receive(box, phone);
    EXPECT_EQ(Scalar("select type || '|' || phone from table_log"), "1|123");
    EXPECT_EQ(ViewOf(hub_->CallWindows()[0].get()).Text("labelName"), u"未知联系人");
}

TEST_F(Calls, MissedCallIsLoggedWithoutAWindow) {
    auto box = Plug(u"box");
    Receive(box, {0xA5, 0x32, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 8, 0, 0, 1, 3, 8, 0, 0, 0, 0x55});
    EXPECT_EQ(Scalar("select type || '|' || phone from table_log"), "5|13800138000");
    EXPECT_TRUE(hub_->CallWindows().empty());
}

TEST_F(Calls, HangUpFromOneBoxClosesOnlyItsWindow) {
    auto a = Plug(u"a"), b = Plug(u"b");
    Receive(a, FixedCaller("62345678"));
    Receive(b, FixedCaller("62345679"));
    ASSERT_EQ(hub_->CallWindows().size(), 2u);
    Receive(b, Short(0x19));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(hub_->CallWindows()[0]->GetBox(), a);
    Receive(a, Short(0x14));
    EXPECT_TRUE(hub_->CallWindows().empty());
}

TEST_F(Calls, RejectHangsUpEveryBoxAndAnswerAnswers) {
    auto box = Plug(u"box");
    Receive(box, FixedCaller("62345678"));
    box->Clear();
    ICallBase* w = hub_->CallWindows()[0].get();
    w->OnClick("btnAnswering");
    w->OnClick("btnReject");
    EXPECT_EQ(WaitFrames(box, 2), (std::vector<Bytes>{Short(0x15), Short(0x11)}));
    EXPECT_TRUE(hub_->CallWindows().empty());
}

TEST_F(Calls, RecordButtonFollowsTheRecordingSwitches) {
    auto box = Plug(u"box");
    Receive(box, Short(0xAB));  // the box records by itself now
    EXPECT_EQ(hub_->Settings().rec_auto, 1);
    Receive(box, FixedCaller("62345678"));
    EXPECT_FALSE(ViewOf(hub_->CallWindows()[0].get()).Enabled("ButtonRecord"));
}

// The serial box's audio (8-bit, 16 kHz) between 0xA0 and 0xA1 becomes an MP3 named after the
// time and number, filed into the call's row; a window closed while recording files it too.
TEST_F(Calls, SerialRecordingIsFiledIntoTheRow) {
    auto box = Plug(u"box", 0, 2);
    Receive(box, FixedCaller("013912345678"));
    Receive(box, Short(0xA0));
    ICallBase* w = hub_->CallWindows()[0].get();
    ASSERT_TRUE(w->IsRecording());
    EXPECT_TRUE(ViewOf(w).Visible("LabelREC"));
    for (int i = 0; i < 100; ++i) {
        Bytes block(62);
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<uint8_t>(128 + 100 * ((k / 8) % 2 ? 1 : -1));
        Deliver(box, DeviceMessage::kAudio, block);
    }
    const std::u16string name = w->RecordName();
    EXPECT_NE(name.find(u" 13912345678"), std::u16string::npos);
    Receive(box, Short(0xA1));
    EXPECT_FALSE(w->IsRecording());
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(name));
    EXPECT_GT(std::filesystem::file_size(RecFolder() + U8(name) + ".mp3"), 1000u);

    Receive(box, Short(0xA0));
    const std::u16string second = hub_->CallWindows()[0]->RecordName();
    hub_->CallWindows()[0]->OnClick("btnClosed");
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(second));
}

TEST_F(Calls, RecordingRequestsNeedABox) {
    auto box = Plug(u"box");
    Receive(box, FixedCaller("62345678"));
    ICallBase* w = hub_->CallWindows()[0].get();
    box->Clear();
    w->OnClick("ButtonRecord");
    EXPECT_EQ(WaitFrames(box, 1)[0], Short(0xA0));
    EXPECT_FALSE(w->IsRecording());  // the box decides when it starts
}

TEST_F(Calls, PlaybackReportsItsEndForItsRow) {
    auto box = Plug(u"box", 0, 2);
    Receive(box, FixedCaller("62345678"));
    Receive(box, Short(0xA0));
    for (int i = 0; i < 50; ++i)
        Deliver(box, DeviceMessage::kAudio, Bytes(62, 200));
    Receive(box, Short(0xA1));
    const CTvkDataCallLog row = hub_->CallById(1);
    ASSERT_EQ(hub_->PlayCallRecording(row), 0);
    EXPECT_EQ(hub_->PlayingLogId(), 1);
    ASSERT_TRUE(Until([&] { return !shell_.playbackEnds().empty(); }));
    EXPECT_EQ(shell_.playbackEnds(), std::vector<int>{1});

    CTvkDataCallLog missing;
    missing.id = 7;
    missing.recordid = u"";
    EXPECT_EQ(hub_->PlayCallRecording(missing), 1);  // Rec/.mp3 does not exist
    EXPECT_NE(shell_.notices().back().find(u".mp3"), std::u16string::npos);
}

TEST_F(Calls, AutoRecordSettingFollowsTheBoxAnswer) {
    auto box = Plug(u"box");
    hub_->RequestAutoRecord(true);
    EXPECT_EQ(WaitFrames(box, 1).back(), Short(0xA2));
    Receive(box, Short(0xA4));
    EXPECT_EQ(hub_->Settings().rec_auto, 1);
    hub_->RequestAutoRecord(false);
    Receive(box, Short(0xA7));  // refused
    EXPECT_EQ(hub_->Settings().rec_auto, 1);
    EXPECT_EQ(shell_.notices().back(), u"设置自动录音失败，请重新设置");
    EXPECT_EQ(Scalar("select rec_auto from table_set"), "1");
}

TEST_F(Calls, SettingsEchoesAreStored) {
    auto box = Plug(u"box");
    StoreAreaCode(box, "010");
    StorePrefix(box, "9");
    EXPECT_EQ(Scalar("select ccode || '|' || fcode from table_set"), "010|9");
    Receive(box, {0xA5, 0x64, 0x05, 0x07, 0x55});  // one byte: no area code
    Receive(box, {0xA5, 0x54, 0x05, 0x00, 0x55});  // a single 0: no prefix
    EXPECT_EQ(Scalar("select ccode || '|' || fcode from table_set"), "|");
}

TEST_F(Calls, ReminderOfADeletedNoteOpensNothing) {
    CTvkDataNote note;
    note.notetime = ToU16(std::time(nullptr) + 3600);
    ASSERT_TRUE(hub_->AddNote(note));
    ASSERT_TRUE(hub_->AddNote(note));
    hub_->ListNotes();
    ASSERT_EQ(hub_->ReminderList(), (std::set<int>{1, 2}));
    hub_->DeleteNote(1);
    loop_.setTimer(kTimerNoteBase + 1, 0);
    loop_.setTimer(kTimerNoteBase + 2, 0);
    ASSERT_TRUE(Until([&] { return hub_->ReminderList().empty(); }));
    EXPECT_EQ(shell_.reminders(), std::vector<int>{2});
}

}  // namespace
}  // namespace tvk

// Incoming and missed calls, call windows bound to their box, recordings filed into their row,
// and playback of a recording.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>

#include "common/text.h"
#include "messages/messages_host.h"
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

class Calls : public test::HubFixture {
  protected:
    // `count` blocks of the serial box's 8-bit audio, as its second port delivers them.
    void Audio(const BoxPtr& box, int count) {
        for (int i = 0; i < count; ++i)
            Deliver(box, DeviceMessage::kAudio, Bytes(62, static_cast<uint8_t>(i % 2 ? 40 : 220)));
    }
};

// Lines logged while it lives, at every level; the program's logger comes back afterwards.
class CapturedLog {
  public:
    CapturedLog() : previous_(spdlog::default_logger()) {
        auto logger = std::make_shared<spdlog::logger>("captured", ring_);
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::vector<std::string> Lines(const std::string& containing) const {
        std::vector<std::string> out;
        for (const std::string& line : ring_->last_formatted()) {
            if (line.find(containing) != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> ring_ =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096);
    std::shared_ptr<spdlog::logger> previous_;
};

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
    ASSERT_TRUE(hub_->Db().Contacts().Add(c));
    Receive(box, FixedCaller("013912345678"));
    EXPECT_EQ(Scalar("select type || '|' || phone || '|' || name || '|' || guisudi from table_log"),
              "3|13912345678|李四|" + U8(hub_->Db().Location().Describe(u"13912345678")));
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

TEST_F(Calls, IncomingFixedLineCallShowsTheCallersCity) {
    auto box = Plug(u"box");
    Receive(box, FixedCaller("075512345678"));
    EXPECT_EQ(Scalar("select guisudi from table_log"), "固话|广东深圳");
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(ViewOf(hub_->CallWindows()[0].get()).Text("labelAddr"), u"固话|广东深圳");
}

// Without a pop-up (switched off, or a program polls "/api/incoming") the call still gets its
// row and a hidden call bound to the box, so the box's recording is made, filed into the row and
// reported to pollers.
struct HiddenCallCase {
    const char* name;
    bool popUpOff;
    bool programPolls;
};

class HiddenCalls : public Calls, public testing::WithParamInterface<HiddenCallCase> {};

TEST_P(HiddenCalls, AreBoundRecordedFiledAndReported) {
    auto box = Plug(u"box", 0, 2);
    if (GetParam().popUpOff)
        hub_->SetRemindSwitch(0);
    if (GetParam().programPolls)
        hub_->Notices().TakeIncoming(std::time(nullptr));
    Receive(box, FixedCaller("62345678"));
    EXPECT_EQ(Scalar("select type || '|' || phone || '|' || name from table_log"), "3|62345678|");
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    ICallBase* call = hub_->CallWindows()[0].get();
    EXPECT_FALSE(ViewOf(call).Shown());
    EXPECT_EQ(call->GetBox(), box);
    EXPECT_EQ(call->GetLogId(), 1);

    Receive(box, Short(0xA0));
    Audio(box, 60);
    const std::u16string name = call->RecordName();
    Receive(box, Short(0xA1));
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(name));
    const std::string path = RecFolder() + U8(name) + ".mp3";
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    const auto notice = hub_->Notices().TakeStatusNotice();
    EXPECT_EQ(notice.type, 3);
    EXPECT_EQ(U8(notice.rpath), path);

    Receive(box, Short(0x14));
    EXPECT_TRUE(hub_->CallWindows().empty());
}

INSTANTIATE_TEST_SUITE_P(WithoutPopUp, HiddenCalls,
                         testing::Values(HiddenCallCase{"PopUpSwitchedOff", true, false},
                                         HiddenCallCase{"ProgramPollsForCalls", false, true}),
                         [](const testing::TestParamInfo<HiddenCallCase>& p) {
                             return std::string(p.param.name);
                         });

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
    const CTvkDataCallLog row = hub_->Db().CallLog().ById(1);
    ASSERT_EQ(hub_->PlayCallRecording(row), 0);
    EXPECT_EQ(hub_->PlayingLogId(), 1);
    ASSERT_TRUE(Until([&] { return !shell_.playbackEnds().empty(); }));
    EXPECT_EQ(shell_.playbackEnds(), std::vector<int>{1});
}

// A call without a recording (a missed or unrecorded call) says so in Chinese, and so does a
// recording whose file has gone; neither starts a playback.
TEST_F(Calls, PlayingACallWithoutItsRecordingSaysWhyInChinese) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u"该通话没有录音。"},
        {u"gone", u"录音文件不存在：" + U16(RecFolder()) + u"gone.mp3"},
    };
    for (const auto& [recordid, notice] : cases) {
        CTvkDataCallLog row;
        row.id = 7;
        row.recordid = recordid;
        EXPECT_EQ(hub_->PlayCallRecording(row), 1) << U8(recordid);
        EXPECT_EQ(shell_.notices().back(), notice);
        EXPECT_FALSE(hub_->IsPlaying());
    }
}

// The end of a playback belongs to that playback: when it is handled after another one started,
// the new one is not reported as ended while it plays.
TEST_F(Calls, TheEndOfAPlaybackIsNotTakenForTheEndOfTheNextOne) {
    auto box = Plug(u"box", 0, 2);
    for (const char* number : {"62345678", "62345679"}) {
        Receive(box, FixedCaller(number));
        Receive(box, Short(0xA0));
        Audio(box, 30);
        Receive(box, Short(0xA1));
        Receive(box, Short(0x14));
    }
    ASSERT_EQ(hub_->PlayCallRecording(hub_->Db().CallLog().ById(1)), 0);
    // The first playback ends; its notice waits for the UI thread, which starts the second one.
    for (int i = 0; i < 500 && hub_->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(hub_->IsPlaying());
    ASSERT_EQ(hub_->PlayCallRecording(hub_->Db().CallLog().ById(2)), 0);
    ASSERT_TRUE(Until([&] { return !shell_.playbackEnds().empty(); }));
    Until([&] { return shell_.playbackEnds().size() > 1; }, 1);
    EXPECT_EQ(shell_.playbackEnds(), std::vector<int>{2});
}

// A box that goes away during a call ends its calls as its hang-up would: the recording is filed
// into the row, the call timer stops and the window goes; the call of another box goes on. When
// the box comes back, its next call records into its own row.
TEST_F(Calls, ABoxThatGoesAwayEndsItsCallsAsAHangUpWould) {
    auto box = Plug(u"box", 0, 2), other = Plug(u"other");
    StoreAreaCode(box, "010");
    ASSERT_TRUE(hub_->Dial(u"62345678", false, true));  // row 1, on the first box
    Receive(other, FixedCaller("62345679"));            // row 2
    auto* out = dynamic_cast<CCallOutUI*>(hub_->CallWindows()[0].get());
    ASSERT_NE(out, nullptr);
    const int timer = out->TimerId();
    Receive(box, Short(0xA0));
    Audio(box, 40);
    ASSERT_TRUE(out->IsRecording());
    const std::u16string name = out->RecordName();

    discovery_->plugged.erase(discovery_->plugged.begin());
    hub_->Device().Rescan();
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(hub_->CallWindows()[0]->GetBox(), other);
    EXPECT_FALSE(loop_.isTimerArmed(timer));
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(name));
    EXPECT_GT(std::filesystem::file_size(RecFolder() + U8(name) + ".mp3"), 500u);

    discovery_->plugged.push_back(box);
    hub_->Device().Rescan();
    Receive(box, FixedCaller("62345670"));  // row 3
    Receive(box, Short(0xA0));
    Receive(box, Short(0xA1));
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), U8(name));
    // The recording is filed once its file is complete, which may come a moment after 0xA1.
    EXPECT_TRUE(Until([&] { return Scalar("select recordid from table_log where id=3") != ""; }));
}

// A box that goes away ends its call as a hang-up would, and says so to programs polling
// "/api/status"; a box without a call going away is no hang-up.
TEST_F(Calls, ABoxThatGoesAwayDuringACallIsAHangUpForPollers) {
    for (const bool inCall : {true, false}) {
        auto box = Plug(u"box");
        if (inCall)
            Receive(box, FixedCaller("62345679"));
        ASSERT_EQ(hub_->CallWindows().size(), inCall ? 1u : 0u);
        discovery_->plugged.clear();
        hub_->Device().Rescan();
        EXPECT_TRUE(hub_->CallWindows().empty());
        EXPECT_EQ(hub_->Notices().TakeStatusNotice().type, inCall ? 1 : 0) << "in a call: " << inCall;
    }
}

// Two calls of one box: the box's events go to the newest; a new call on a line ends the older
// call of that line (a line carries one call), without sending anything to the box.
TEST_F(Calls, TwoCallsOfOneBoxAreKeptApart) {
    auto box = Plug(u"box", 1, 2);  // with the phone's app link
    StoreAreaCode(box, "010");
    ASSERT_TRUE(hub_->Dial(u"10086", true, true));  // row 1, through the phone
    Receive(box, FixedCaller("62345678"));          // row 2, on the fixed line
    ASSERT_EQ(hub_->CallWindows().size(), 2u);
    Receive(box, Short(0xA0));
    Audio(box, 30);
    Receive(box, Short(0xA1));
    EXPECT_EQ(Scalar("select recordid from table_log where id=1"), "");
    EXPECT_NE(Scalar("select recordid from table_log where id=2"), "");
    Receive(box, Short(0x14));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(hub_->CallWindows()[0]->GetLogId(), 1);

    Receive(box, FixedCaller("62345679"));  // row 3: the phone call goes on beside it
    ASSERT_EQ(hub_->CallWindows().size(), 2u);
    box->Clear();
    ASSERT_TRUE(hub_->Dial(u"62345670", false, true));  // row 4, the fixed line again
    ASSERT_EQ(hub_->CallWindows().size(), 2u);
    EXPECT_EQ(hub_->CallWindows()[0]->GetLogId(), 1);
    EXPECT_EQ(hub_->CallWindows()[1]->GetLogId(), 4);
    for (const Bytes& frame : WaitFrames(box, 1))
        EXPECT_NE(frame, Short(0x11));
}

// Audio that comes while the call records nothing is dropped with one debug line per call.
TEST_F(Calls, AudioWithoutARecordingIsLoggedOncePerCallAtDebugLevel) {
    auto box = Plug(u"box", 0, 2);
    CapturedLog log;
    for (const char* number : {"62345678", "62345679"}) {
        Receive(box, FixedCaller(number));
        Audio(box, 50);
        Receive(box, Short(0x14));
    }
    const auto lines = log.Lines("录音数据异常");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("[debug]"), std::string::npos) << line;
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
    note.notetime = ToU16(std::time(nullptr) + 2);
    ASSERT_TRUE(hub_->Db().Notes().Add(note));
    ASSERT_TRUE(hub_->Db().Notes().Add(note));
    hub_->NoteBook().LoadNotes();
    ASSERT_EQ(hub_->ReminderList(), (std::set<int>{1, 2}));
    hub_->Db().Notes().Delete(1);
    // Both timers come due within about two seconds.
    ASSERT_TRUE(Until([&] { return hub_->ReminderList().empty(); }));
    EXPECT_EQ(shell_.reminders(), std::vector<int>{2});
}

}  // namespace
}  // namespace tvk

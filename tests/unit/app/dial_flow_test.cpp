// The dial rules: which checks refuse, what goes into the dial frame, and what the call log and
// the outgoing-call window show.
#include <gtest/gtest.h>

#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

using test::Bytes;

struct DialCase {
    const char* what;
    std::string ccode, fcode;
    int ipSwitch;
    std::u16string number;
    bool viaPhone;
    int boxStatus;
    // Expected: the frame's dial characters (fixed line) or number (phone), or the refusal.
    std::string dialled;
    int flag;  // fixed-line flag byte, or the phone header's second byte
    std::u16string refusal;
    std::u16string logged;
};

class DialRules : public test::HubFixture, public testing::WithParamInterface<DialCase> {};

TEST_P(DialRules, FrameRefusalAndLog) {
    const DialCase& c = GetParam();
    auto box = Plug(u"box", c.boxStatus);
    if (!c.ccode.empty())
        StoreAreaCode(box, c.ccode);
    if (!c.fcode.empty())
        StorePrefix(box, c.fcode);
    hub_->SetIpSwitch(c.ipSwitch);
    hub_->SetIpNumber(u"17951");
    box->Clear();

    const bool ok = hub_->Dial(c.number, c.viaPhone, true);
    if (!c.refusal.empty()) {
        EXPECT_FALSE(ok);
        ASSERT_FALSE(shell_.notices().empty());
        EXPECT_EQ(shell_.notices().back(), c.refusal);
        EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
        EXPECT_TRUE(hub_->CallWindows().empty());
        return;
    }
    ASSERT_TRUE(ok) << (shell_.notices().empty() ? "" : U8(shell_.notices().back()));
    const Bytes frame = WaitFrames(box, 1).at(0);
    if (!c.viaPhone) {
        EXPECT_EQ(frame[0], 0xA5);
        EXPECT_EQ(frame[1], 0xFF);
        EXPECT_EQ(frame[3], c.flag);
        EXPECT_EQ(std::string(frame.begin() + 4, frame.end() - 1), c.dialled);
        EXPECT_EQ(frame[2], c.dialled.size() + 5);
    } else {
        EXPECT_EQ(frame[1], c.flag);
        EXPECT_EQ(std::string(frame.begin() + 3, frame.end() - 1), c.dialled);
    }
    EXPECT_EQ(Scalar("select phone || '|' || type || '|' || name from table_log"),
              U8(c.logged) + "|" + (c.viaPhone ? "2" : "4") + "|未知联系人");
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    ICallBase* w = hub_->CallWindows()[0].get();
    EXPECT_TRUE(w->IsOutgoing());
    EXPECT_EQ(w->GetBox(), box);
    EXPECT_EQ(w->GetLogId(), 1);
    EXPECT_EQ(ViewOf(w).Text("labelTime"), u"00:00:00");
}

// 1391600 is a Shanghai (021) mobile prefix, 1380013 a Beijing (010) one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialRules,
    testing::Values(
        DialCase{"local fixed number loses its area code", "010", "", 0, u"01062345678", false, 0, "62345678",
                 0x30, u"", u"01062345678"},
        DialCase{"outside-line prefix before it", "010", "9", 0, u"01062345678", false, 0, "962345678", 0x31,
                 u"", u"01062345678"},
        DialCase{"another area keeps its code", "010", "", 0, u"02162345678", false, 0, "02162345678", 0x30,
                 u"", u"02162345678"},
        DialCase{"4 characters never get the prefix, the flag still says 1", "010", "9", 0, u"1234", false, 0,
                 "1234", 0x31, u"", u"1234"},
        DialCase{"non-local mobile gets 0", "010", "", 0, u"13916001234", false, 0, "013916001234", 0x30, u"",
                 u"13916001234"},
        DialCase{"non-local mobile with IP dialling", "010", "", 1, u"13916001234", false, 0,
                 "17951013916001234", 0x30, u"", u"13916001234"},
        DialCase{"local mobile gets only the outside prefix", "010", "9", 1, u"13800138000", false, 0,
                 "913800138000", 0x31, u"", u"13800138000"},
        DialCase{"three characters pass", "010", "", 0, u"123", false, 0, "123", 0x30, u"", u"123"},
        DialCase{"written forms go out unchanged and are logged clean", "010", "", 0, u"+86 138-0013-8000",
                 false, 0, "+86 138-0013-8000", 0x30, u"", u"13800138000"},
        DialCase{"through the phone without an area code", "", "9", 0, u"13916001234", true, 1, "13916001234",
                 0x03, u"", u"13916001234"},
        DialCase{"phone link header", "010", "", 0, u"10086", true, 5, "10086", 0xF1, u"", u"10086"},
        DialCase{"fixed line needs an area code", "", "", 0, u"13800138000", false, 0, "", 0,
                 u"请现在右上角设置区号后再拨打电话。", u""},
        DialCase{"two characters refused", "010", "", 0, u"12", false, 0, "", 0,
                 u"您拨打的号码低于3位，请输入正确的号码。", u""},
        DialCase{"phone without a link refused", "010", "", 0, u"10086", true, 0, "", 0,
                 u"请手机连接到Tovrilka拨号器，再通过手机拨号。", u""}));

class DialFlow : public test::HubFixture {};

TEST_F(DialFlow, NoBoxIsRefusedFirst) {
    EXPECT_FALSE(hub_->Dial(u"12", true, true));
    EXPECT_EQ(shell_.notices(), std::vector<std::u16string>{u"请先连接设备后再拨打电话。"});
    EXPECT_EQ(hub_->LastRefusal(), u"请先连接设备后再拨打电话。");
}

TEST_F(DialFlow, FixedLineTakesTheFirstBoxAndPhoneTheLastLinkedOne) {
    auto first = Plug(u"first"), linked = Plug(u"linked", 1), last = Plug(u"last");
    StoreAreaCode(first, "010");
    first->Clear();
    ASSERT_TRUE(hub_->Dial(u"62345678", false, true));
    ASSERT_TRUE(hub_->Dial(u"62345678", true, true));
    EXPECT_EQ(WaitFrames(first, 1).size(), 1u);
    EXPECT_EQ(WaitFrames(linked, 1).size(), 1u);
    EXPECT_EQ(last->Count(), 0u);
    EXPECT_EQ(hub_->CallWindows()[1]->GetBox(), linked);
}

TEST_F(DialFlow, ContactNamesTheCallAndHiddenWindowsStayHidden) {
    auto box = Plug(u"box");
    StoreAreaCode(box, "010");
    CTvkDataContact c;
    c.name = u"张三";
    c.phone = u"62345678";
    ASSERT_TRUE(hub_->Db().Contacts().Add(c));
    ASSERT_TRUE(hub_->Dial(u"01062345678", false, false));
    EXPECT_EQ(Scalar("select name from table_log"), "张三");
    auto& view = ViewOf(hub_->CallWindows()[0].get());
    EXPECT_FALSE(view.Shown());
    EXPECT_EQ(view.Text("labelName"), u"张三");
    EXPECT_EQ(view.Text("labelMobile"), u"62345678");
}

// Fixed-line numbers show their city like mobiles show theirs: in the call log and the call
// window, also a local number whose area code the dial rules take off before dialling.
TEST_F(DialFlow, FixedLineNumbersShowTheirCity) {
    auto box = Plug(u"box");
    StoreAreaCode(box, "010");
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"0755-12345678", u"固话|广东深圳"},
        {u"01062345678", u"固话|北京"},  // dialled as 62345678
        {u"62345678", u"未知号码"},      // no area code written: the data cannot say
    };
    for (const auto& [number, location] : cases) {
        ASSERT_TRUE(hub_->Dial(number, false, false)) << U8(number);
        EXPECT_EQ(Scalar("select guisudi from table_log order by id desc limit 1"), U8(location))
            << U8(number);
        EXPECT_EQ(ViewOf(hub_->CallWindows().back().get()).Text("labelAddr"), location) << U8(number);
    }
    ASSERT_TRUE(hub_->DialFromList(u"", u"0512-6789 1234", false));
    EXPECT_EQ(Scalar("select guisudi from table_log order by id desc limit 1"), "固话|江苏苏州");
}

// The outgoing window's "labelMobile": the dial prefix, a blank and the number as dialled (the
// window keeps the call-log copy of the number for its notes and recordings).
struct LabelCase {
    const char* name;
    std::string fcode;
    int ipSwitch;
    std::u16string number;
    bool viaPhone;
    bool fromList;
    std::u16string label;
};

class OutgoingLabel : public test::HubFixture, public testing::WithParamInterface<LabelCase> {};

TEST_P(OutgoingLabel, IsThePrefixAndTheDialledNumber) {
    const LabelCase& c = GetParam();
    auto box = Plug(u"box", 1);
    StoreAreaCode(box, "010");
    if (!c.fcode.empty())
        StorePrefix(box, c.fcode);
    hub_->SetIpSwitch(c.ipSwitch);
    hub_->SetIpNumber(u"17951");
    ASSERT_TRUE(c.fromList ? hub_->DialFromList(u"", c.number, c.viaPhone)
                           : hub_->Dial(c.number, c.viaPhone, true));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(ViewOf(hub_->CallWindows()[0].get()).Text("labelMobile"), c.label);
}

INSTANTIATE_TEST_SUITE_P(
    Dial, OutgoingLabel,
    testing::Values(
        LabelCase{"LocalNumberWithoutPrefix", "", 0, u"01062345678", false, false, u"62345678"},
        LabelCase{"OutsideLinePrefix", "9", 0, u"01062345678", false, false, u"9 62345678"},
        LabelCase{"NonLocalMobileWithIpDialling", "9", 1, u"13916001234", false, false,
                  u"9179510 13916001234"},
        LabelCase{"ThroughThePhoneNoPrefix", "9", 0, u"+86 139-1600-1234", true, false, u"+86 139-1600-1234"},
        LabelCase{"ListNumberIsCleaned", "9", 1, u"139-1600-1234", false, true, u"9179510 13916001234"}),
    [](const testing::TestParamInfo<LabelCase>& p) { return std::string(p.param.name); });

TEST_F(DialFlow, ListDialHangsUpFirstAndUsesItsOwnMessages) {
    auto box = Plug(u"box");
    EXPECT_FALSE(hub_->DialFromList(u"", u"138 0013 8000", false));
    EXPECT_EQ(shell_.notices().back(), u"请先在右上角设置区号后再拨打电话");
    StoreAreaCode(box, "010");
    hub_->SetIpSwitch(1);
    hub_->SetIpNumber(u"17951");
    box->Clear();
    ASSERT_TRUE(hub_->DialFromList(u"", u"+86 139-1600-1234", false));
    const auto frames = WaitFrames(box, 2);
    EXPECT_EQ(frames[0], (Bytes{0xA5, 0x11, 0x04, 0x55}));
    // The list rule puts the IP prefix before any non-local mobile's 0, and the number is cleaned.
    EXPECT_EQ(std::string(frames[1].begin() + 4, frames[1].end() - 1), "17951013916001234");
    EXPECT_EQ(Scalar("select phone || '|' || name from table_log"), "13916001234|未知联系人");
    EXPECT_TRUE(ViewOf(hub_->CallWindows()[0].get()).Shown());
}

// A list is dialled call after call: the hang-up goes to every box, and the dial frame follows it
// on the wire 10 ms later, on the fixed line and through the phone alike.
TEST_F(DialFlow, ListDialWaitsTenMillisecondsAfterTheHangUp) {
    for (const bool viaPhone : {false, true}) {
        auto box = Plug(viaPhone ? u"phone" : u"fixed", 1);
        StoreAreaCode(box, "010");
        box->Clear();
        ASSERT_TRUE(hub_->DialFromList(u"", u"62345678", viaPhone));
        const auto frames = WaitFrames(box, 2);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], (Bytes{0xA5, 0x11, 0x04, 0x55}));
        const auto times = box->Times();
        EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(10)) << (viaPhone ? "phone" : "fixed line");
        discovery_->plugged.clear();
        hub_->Device().Rescan();
    }
}

// A client that retries a refused dial for ever does not grow the headless shell's memory: it
// keeps the newest notices only.
TEST_F(DialFlow, RefusalsKeepABoundedNoticeHistory) {
    for (int i = 0; i < 5000; ++i)
        EXPECT_FALSE(hub_->Dial(i % 2 ? u"12" : u"123", false, true));
    EXPECT_LE(shell_.notices().size(), HeadlessShell::kHistory);
    EXPECT_EQ(shell_.notices().back(), u"请先连接设备后再拨打电话。");
}

TEST_F(DialFlow, OutgoingTimerCountsAndClosingHangsUp) {
    auto box = Plug(u"box");
    StoreAreaCode(box, "010");
    ASSERT_TRUE(hub_->Dial(u"62345678", false, true));
    // The dial frame is written off the test's thread: wait for it, or it may land after the wire
    // is cleared below and be taken for the hang-up.
    ASSERT_NE(WaitFrames(box, 1)[0], (Bytes{0xA5, 0x11, 0x04, 0x55}));
    auto* out = dynamic_cast<CCallOutUI*>(hub_->CallWindows()[0].get());
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(loop_.isTimerArmed(out->TimerId()));
    for (int i = 0; i < 59; ++i)
        out->Tick();
    EXPECT_EQ(ViewOf(out).Text("labelTime"), u"00:00:59");
    out->Tick();
    EXPECT_EQ(ViewOf(out).Text("labelTime"), u"00:01:00");
    const int timer = out->TimerId();
    box->Clear();
    out->OnClick("ButtonReject");
    EXPECT_TRUE(hub_->CallWindows().empty());
    EXPECT_FALSE(loop_.isTimerArmed(timer));
    EXPECT_EQ(WaitFrames(box, 1)[0], (Bytes{0xA5, 0x11, 0x04, 0x55}));
}

TEST_F(DialFlow, SmsGoesAsNumbersThenOneBodyAndStoresARowEach) {
    auto box = Plug(u"box", 1);
    const std::vector<std::u16string> numbers{u"13800138000", u"10086", u"95555"};
    ASSERT_TRUE(hub_->SendSms({u"a", u"b", u"c"}, numbers, u"你好"));
    // 11 digits -> 3 chunks; 5 digits -> 1 chunk each; the body -> 1 chunk.
    const auto frames = WaitFrames(box, 6);
    std::vector<int> kinds;
    for (const auto& f : frames)
        kinds.push_back(f[1]);
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(std::string(frames[5].begin() + 4, frames[5].end()), "4f60597d");
    EXPECT_EQ(Scalar("select count(*) from table_sms"), "3");
    EXPECT_EQ(Scalar("select group_concat(phone || ':' || status || ':' || content) from table_sms"),
              "13800138000:2:你好,10086:2:你好,95555:2:你好");
    EXPECT_EQ(shell_.reloads(Page::kSms), 1);
}

TEST_F(DialFlow, SmsRefusalsStoreNothing) {
    EXPECT_FALSE(hub_->SendSms({u""}, {u"10086"}, u"x"));
    EXPECT_EQ(shell_.notices().back(), u"请先连接设备后再发送短信");
    Plug(u"box", 4);  // a phone link, but not the app link SMS need
    EXPECT_FALSE(hub_->SendSms({u""}, {u"10086"}, u"x"));
    EXPECT_EQ(shell_.notices().back(), u"请开启手机版Tovrilka拨号器，再发送短信");
    EXPECT_EQ(Scalar("select count(*) from table_sms"), "0");
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// A number on the do-not-call list: another program's dial is refused with a clear answer and
// nothing reaches the box; a dial by hand asks first and dials only when the user agrees; every
// other number dials as before.
TEST_F(DialFlow, DoNotCallNumbersAreRefusedToProgramsAndAskedAboutByHand) {
    auto box = Plug(u"box", 1);
    StoreAreaCode(box, "010");
    ASSERT_EQ(hub_->Db().DoNotCall().Add(u"138 0013 8000", u"投诉过", DoNotCallSource::kByHand, 1),
              DoNotCallTable::Added::kAdded);
    ASSERT_EQ(hub_->Db().DoNotCall().Add(u"400*", u"", DoNotCallSource::kByHand, 1),
              DoNotCallTable::Added::kAdded);
    box->Clear();

    for (const char* number : {"+86 13800138000", "4008123456"}) {
        const CommandResult r = hub_->RunLocalCommand({NetCommand::kDialFixed, number});
        EXPECT_FALSE(r.ok) << number;
        EXPECT_EQ(r.refusal, kDoNotCallRefusal) << number;
    }
    EXPECT_FALSE(hub_->DialForProgram(u"013800138000", true, false));
    EXPECT_EQ(hub_->LastRefusal(), kDoNotCallRefusal);
    EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
    EXPECT_EQ(box->Count(), 0u);

    shell_.setConfirmationAnswer(false);
    EXPECT_FALSE(hub_->DialByHand(u"13800138000", false));
    ASSERT_EQ(shell_.questions().size(), 1u);
    EXPECT_EQ(shell_.questions()[0], u"禁止呼叫: 号码 13800138000 在禁止呼叫名单中（投诉过），仍要拨打吗？");
    EXPECT_EQ(Scalar("select count(*) from table_log"), "0");
    shell_.setConfirmationAnswer(true);
    hub_->DialByHand(u"13800138000", false);
    EXPECT_EQ(Scalar("select count(*) from table_log"), "1");

    // Other numbers: the same answers as ever.
    EXPECT_TRUE(hub_->RunLocalCommand({NetCommand::kDialFixed, "62345678"}).ok);
    EXPECT_TRUE(hub_->DialByHand(u"62345679", false));
    EXPECT_EQ(shell_.questions().size(), 2u);
    const CommandResult empty = hub_->RunLocalCommand({NetCommand::kDialFixed, "12"});
    EXPECT_EQ(empty.refusal, u"您拨打的号码低于3位，请输入正确的号码。");
}

}  // namespace
}  // namespace tvk

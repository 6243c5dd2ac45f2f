// The blocklist at the ring: which entries of the one do-not-call list reject a call, the box's own
// reject frame to the ringing box only, no window, the row marked and the entry counted; and the
// setting that lets a blocked call ring, marked.
#include <gtest/gtest.h>

#include "app/blocklist_settings.h"
#include "app/hub_hosts.h"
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
const Bytes kReject{0xA5, 0x11, 0x04, 0x55};

class Blocklist : public test::HubFixture {
  protected:
    void SetUp() override {
        HubFixture::SetUp();
        DoNotCallTable& list = hub_->Db().DoNotCall();
        ASSERT_EQ(list.Block(u"138 0013 8000", u"骚扰", 1765700000), DoNotCallTable::Added::kAdded);
        ASSERT_EQ(list.Block(u"400*", u"推销热线", 1765700001), DoNotCallTable::Added::kAdded);
        // Asked not to be called: this person's own calls must still ring.
        ASSERT_EQ(list.Add(u"13900139000", u"不要再打", DoNotCallSource::kOutcome, 1765700002),
                  DoNotCallTable::Added::kAdded);
    }
};

// Only entries that block incoming calls reject a ring; an entry that only says "do not call"
// (a call-list outcome, a number added with --dnc) lets its number's calls ring.
TEST_F(Blocklist, OnlyBlockingEntriesRejectARing) {
    struct Case {
        const char* caller;  // as the box sends it
        const char16_t* number;
        bool rejected;
    } cases[] = {
        {"013800138000", u"13800138000", true},   // the whole number, sent with the trunk 0
        {"4008123456", u"4008123456", true},      // the pattern
        {"013900139000", u"13900139000", false},  // on the do-not-call list only
        {"62345678", u"62345678", false},
    };
    auto box = Plug(u"box");
    for (const Case& c : cases) {
        box->Clear();
        Receive(box, FixedCaller(c.caller));
        // A call on the line ends the one before it, so the newest window is the one to look at.
        const bool windowOfThisCall =
            !hub_->CallWindows().empty() && hub_->CallWindows().back()->Number() == c.number;
        if (c.rejected) {
            EXPECT_EQ(WaitFrames(box, 1), std::vector<Bytes>{kReject}) << c.caller;
            EXPECT_FALSE(windowOfThisCall) << c.caller;
        } else {
            ASSERT_TRUE(windowOfThisCall) << c.caller;
            EXPECT_TRUE(ViewOf(hub_->CallWindows().back().get()).Shown()) << c.caller;
        }
    }
    EXPECT_EQ(Scalar("select group_concat(phone || ':' || ifnull(blocked, 'null'), ',') from table_log"),
              "13800138000:1,4008123456:1,13900139000:null,62345678:null");
}

TEST_F(Blocklist, ARejectedCallGoesToItsOwnBoxOnlyIsLoggedCountedAndShowsNothing) {
    auto a = Plug(u"a"), b = Plug(u"b");
    Receive(b, FixedCaller("62345678"));  // the user is on a call on the other box
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    a->Clear();
    b->Clear();
    const size_t noticesBefore = shell_.notices().size();
    Receive(a, FixedCaller("013800138000"));
    EXPECT_EQ(WaitFrames(a, 1), std::vector<Bytes>{kReject});
    loop_.runPending();
    EXPECT_EQ(b->Count(), 0u) << "the other box's call was hung up";
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    EXPECT_EQ(hub_->CallWindows()[0]->GetBox(), b);
    EXPECT_EQ(shell_.notices().size(), noticesBefore);
    EXPECT_EQ(
        Scalar("select type || '|' || phone || '|' || blocked || '|' || answered || '|' || talk_seconds "
               "from table_log where phone='13800138000'"),
        "3|13800138000|1|0|0");
    EXPECT_EQ(hub_->Db().CallLog().List().front().blocked, kBlockedRejected);
    Receive(a, FixedCaller("013800138000"));
    EXPECT_EQ(Scalar("select blocked from table_dnc where phone='138 0013 8000'"), "2");
    EXPECT_EQ(Scalar("select blocked from table_dnc where phone='400*'"), "0");
    EXPECT_EQ(Scalar("select count(*) from table_dnc where blocked>0 and phone<>'138 0013 8000'"), "0");
}

TEST_F(Blocklist, ShowButMarkLetsTheCallRingMarkedAndCountsIt) {
    ASSERT_TRUE(SaveBlockedCallHandling(hub_->Ini(), BlockedCallHandling::kShowMarked));
    auto box = Plug(u"box");
    box->Clear();
    Receive(box, FixedCaller("4008123456"));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    auto& view = ViewOf(hub_->CallWindows()[0].get());
    EXPECT_TRUE(view.Shown());
    EXPECT_NE(view.Text("labelAddr").find(kBlockedMark), std::u16string::npos) << U8(view.Text("labelAddr"));
    EXPECT_EQ(box->Count(), 0u);
    EXPECT_EQ(Scalar("select blocked from table_log"), "2");
    EXPECT_EQ(Scalar("select blocked from table_dnc where phone='400*'"), "1");
}

// What the dialog and the menus ask: a number blocked from the call log rejects its next call,
// a text with no digit and an unblock of what is not blocked say why, the setting takes effect.
TEST_F(Blocklist, TheDialogsHostBlocksUnblocksAndSaysWhy) {
    BlocklistHost& host = hub_->Hosts().Blocklist();
    ASSERT_EQ(host.Blocklist().size(), 2u);
    EXPECT_TRUE(host.Block(u"62345678", u"推销"));
    EXPECT_TRUE(host.IsBlocked(u"62345678"));
    EXPECT_TRUE(host.Block(u"62345678", u""));  // already blocked: nothing to say
    const size_t notices = shell_.notices().size();
    EXPECT_FALSE(host.Block(u"推销电话", u""));
    ASSERT_EQ(shell_.notices().size(), notices + 1);
    EXPECT_EQ(shell_.notices().back(), kBlockNeedsNumber);
    EXPECT_FALSE(host.Unblock(u"13900139000"));  // on the do-not-call list, not blocked
    EXPECT_EQ(shell_.notices().back(), u"13900139000 不在黑名单中");
    EXPECT_TRUE(host.Block(u"13900139000", u""));
    EXPECT_EQ(host.Blocklist().size(), 4u);
    EXPECT_TRUE(host.Unblock(u"13900139000"));
    EXPECT_TRUE(hub_->Db().DoNotCall().Contains(u"13900139000"));

    auto box = Plug(u"box");
    box->Clear();
    Receive(box, FixedCaller("62345678"));
    EXPECT_EQ(WaitFrames(box, 1), std::vector<Bytes>{kReject});
    host.SetHandling(BlockedCallHandling::kShowMarked);
    EXPECT_EQ(host.Handling(), BlockedCallHandling::kShowMarked);
    Receive(box, FixedCaller("62345678"));
    EXPECT_EQ(hub_->CallWindows().size(), 1u);
    const auto listed = host.Blocklist();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].number, u"62345678");
    EXPECT_EQ(listed[2].reason, u"推销");
    EXPECT_EQ(listed[2].blockedCalls, 2);
}

// A value the program does not know must not let blocked calls ring.
TEST(BlockedCallHandling, UnknownValuesReject) {
    test::TempDir dir;
    CFileConfig ini;
    ini.SetIniPath(dir.file("t.ini"));
    ini.EnsureIniFile();
    EXPECT_EQ(ReadBlockedCallHandling(ini), BlockedCallHandling::kReject);
    for (const char16_t* v : {u"Mark", u"show", u"1"}) {
        ASSERT_TRUE(ini.SetValue(kBlocklistSection, u"incoming", v));
        EXPECT_EQ(ReadBlockedCallHandling(ini), BlockedCallHandling::kReject) << U8(v);
    }
    ASSERT_TRUE(SaveBlockedCallHandling(ini, BlockedCallHandling::kShowMarked));
    EXPECT_EQ(ReadBlockedCallHandling(ini), BlockedCallHandling::kShowMarked);
}

}  // namespace
}  // namespace tvk

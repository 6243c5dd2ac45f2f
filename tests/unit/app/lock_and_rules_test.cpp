// The lock screen's rules and the small desktop rules (copied numbers, day filter, port edit,
// menu labels).
#include <gtest/gtest.h>

#include "app/desktop_rules.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

// Each test starts from a fresh hub over its own folders, so the user table holds only the
// accounts a test adds; AddAccount stores the password hashed by HashPassword, and `remember` goes
// straight into rmdpsd_local as the remembered-password flag.
class LockScreen : public test::HubFixture {
  protected:
    void AddAccount(const std::u16string& name, const std::string& password, int remember = 0) {
        CTvkAccount a;
        a.acount = name;
        a.passwordlocal = U16(HashPassword(password));
        a.rmdpsd_local = remember;
        // A failed save is a fatal failure that leaves only this helper, so a test that calls it
        // keeps running with the failure recorded.
        ASSERT_TRUE(hub_->Db().Users().Save(a));
    }
};

// With no account stored, Lock refuses, posts the notice and never shows the lock screen.
TEST_F(LockScreen, LockingNeedsAStoredAccount) {
    EXPECT_FALSE(hub_->Lock());
    EXPECT_EQ(shell_.notices().back(), u"请先注册账号，才能锁定Tovrilka");
    EXPECT_FALSE(shell_.lockShown());
}

// The typed password belongs to B while A is chosen: the hub accepts a match against any stored
// account but signs in as the chosen one.
TEST_F(LockScreen, AnyStoredPasswordUnlocksAsTheChosenAccount) {
    AddAccount(u"A", "alpha");
    AddAccount(u"B", "bravo");
    ASSERT_TRUE(hub_->Lock());
    EXPECT_TRUE(shell_.lockShown());
    // The third argument is the remember check box; it is written to whichever account's password
    // matched, as the next checks show.
    ASSERT_TRUE(hub_->Unlock(u"A", u"bravo", true, false));
    EXPECT_FALSE(shell_.lockShown());
    EXPECT_FALSE(hub_->IsLocked());
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"A");
    // B's password matched, so B takes the check box state.
    EXPECT_EQ(Scalar("select rmdpsd_local from table_user where acount='B'"), "1");
    EXPECT_EQ(Scalar("select rmdpsd_local from table_user where acount='A'"), "0");
    // Unlocking reloads the call log page at least once.
    EXPECT_GE(shell_.reloads(Page::kCallLog), 1);
}

// Neither an empty stored password nor near misses match: a prefix ("alph") and a trailing space
// ("alpha ") both fail, so typed text is compared whole, untrimmed.
TEST_F(LockScreen, WrongOrEmptyPasswordsNeverUnlock) {
    AddAccount(u"A", "alpha");
    CTvkAccount empty;
    empty.acount = u"E";  // an account whose local password is empty
    ASSERT_TRUE(hub_->Db().Users().Save(empty));
    ASSERT_TRUE(hub_->Lock());
    for (const char16_t* typed : {u"", u"alph", u"alpha "}) {
        EXPECT_FALSE(hub_->Unlock(u"E", typed, false, false));
        EXPECT_EQ(shell_.notices().back(), u"解锁密码错误");
    }
    EXPECT_TRUE(hub_->IsLocked());
    // With the fourth argument true the empty typed text means "use the remembered password", and
    // A has rmdpsd_local 0, so it fails.
    EXPECT_FALSE(hub_->Unlock(u"A", u"", false, true));  // nothing remembered for A
}

// With remember set to 1 the empty typed text and the fourth argument true unlock A.
TEST_F(LockScreen, RememberedPasswordUnlocksItsOwnAccount) {
    AddAccount(u"A", "alpha", 1);
    ASSERT_TRUE(hub_->Lock());
    EXPECT_TRUE(hub_->Unlock(u"A", u"", true, true));
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"A");
}

TEST_F(LockScreen, PasswordKeptInTheClearByAnOlderVersionIsReplacedByItsHash) {
    // The row is written by raw SQL with the password in plain text, bypassing HashPassword; a
    // successful unlock must leave a hash that still verifies against the same text.
    Scalar("insert into table_user(acount, passwordlocal, lastlogin) values('old', 'secret', 1)");
    ASSERT_TRUE(hub_->Lock());
    ASSERT_TRUE(hub_->Unlock(u"old", u"secret", false, false));
    const std::string stored = Scalar("select passwordlocal from table_user where acount='old'");
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(stored, "secret"));
}

// ForgotPassword leaves the session with no account, hides the lock screen and opens recovery for
// the account named.
TEST_F(LockScreen, ForgottenPasswordLeavesNoAccountAndOpensRecovery) {
    AddAccount(u"A", "alpha");
    ASSERT_TRUE(hub_->Lock());
    hub_->ForgotPassword(u"A");
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"");
    EXPECT_FALSE(shell_.lockShown());
    EXPECT_EQ(shell_.recoveryAccount(), u"A");
}

// Dropping the hub and building a new one over the same folders stands for a later start; the
// stored account is enough for InitWindow to start locked with that account current.
TEST_F(LockScreen, StartsLockedWhenAnAccountWasEverStored) {
    EXPECT_FALSE(shell_.lockShown());  // a fresh user starts unlocked
    AddAccount(u"A", "alpha");
    hub_.reset();
    auto discovery = std::make_unique<test::ListDiscovery>();
    hub_ =
        std::make_unique<CMainWndUI>(loop_, shell_, AppFolders::Make(docs_, install_), std::move(discovery));
    hub_->InitWindow();
    EXPECT_TRUE(shell_.lockShown());
    EXPECT_TRUE(hub_->IsLocked());
    EXPECT_EQ(hub_->Session().Current().acount, u"A");
}

// Spaces, dashes, an em dash and line breaks are dropped and a leading plus goes; any other
// character rejects the text, and 3 to 15 digits are needed: "12" and 16 digits fail.
TEST(DesktopRules, CopiedNumbers) {
    const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
        {u"010-6234 5678", u"01062345678"},
        {u"+86 138 0013 8000", u"8613800138000"},
        {u"138\u20140013\r\n8000", u"13800138000"},
        {u"电话:123", std::nullopt},
        {u"12", std::nullopt},
        {u"123", u"123"},
        {u"123456789012345", u"123456789012345"},
        {u"1234567890123456", std::nullopt},
        {u"", std::nullopt},
        {u"1a23", std::nullopt},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(ScanCopiedNumber(text), number) << U8(text);
}

// The end is the day after at midnight, built by adding one to the day without carrying, so 12/31
// ends at "2024/12/32 00:00:00", which still sorts after every time of the 31st as text.
TEST(DesktopRules, DayFilterPadsAndIncludesTheWholeDay) {
    auto r = CallLogDayRange(u"2024", u"3", u"7");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->from, u"2024/03/07 00:00:00");
    EXPECT_EQ(r->to, u"2024/03/08 00:00:00");
    EXPECT_EQ(CallLogDayRange(u"2024", u"12", u"31")->to, u"2024/12/32 00:00:00");
    EXPECT_FALSE(CallLogDayRange(u"2024", u"", u"1"));
    EXPECT_FALSE(CallLogDayRange(u"20x4", u"1", u"1"));
    // Days the calendar has not: month 13, day 45, 2月30日, 2月29日 outside leap years.
    EXPECT_FALSE(CallLogDayRange(u"2024", u"13", u"45"));
    EXPECT_FALSE(CallLogDayRange(u"2024", u"2", u"30"));
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400
    // and has one.
    EXPECT_FALSE(CallLogDayRange(u"1900", u"2", u"29"));
    EXPECT_TRUE(CallLogDayRange(u"2000", u"2", u"29"));
    EXPECT_FALSE(CallLogDayRange(u"2024", u"6", u"31"));
    EXPECT_FALSE(CallLogDayRange(u"0", u"1", u"1"));
}

// A value above 65535 loses its last digit: "70000" becomes "7000" and "65536" becomes "6553",
// while "65535" and below stay as typed.
TEST(DesktopRules, ProxyPortEdit) {
    const std::pair<std::u16string, std::u16string> cases[] = {{u"70000", u"7000"}, {u"65535", u"65535"},
                                                               {u"65536", u"6553"}, {u"8080", u"8080"},
                                                               {u"99999", u"9999"}, {u"12345", u"12345"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ClampProxyPortText(in), out) << U8(in);
}

// Besides the capture labels, the pop label reads remind_switch (0 gives off) and the auto-record
// label reads rec_auto (1 gives on).
TEST(DesktopRules, MenuLabelsFollowTheSettings) {
    CTvkDataSet set;
    set.shortcut = -1;
    EXPECT_EQ(TrayCaptureLabel(set), u"取词: 关 (Ctrl + F10)");   // only a positive value is "on"
    EXPECT_EQ(MenuCaptureLabel(set), u"屏幕取词: 开(Ctrl+F10)");  // non-zero is "on" here
    set.shortcut = 1;
    set.remind_switch = 0;
    set.rec_auto = 1;
    EXPECT_EQ(TrayCaptureLabel(set), u"取词: 开 (Ctrl + F10)");
    EXPECT_EQ(MenuPopLabel(set), u"来电弹屏: 关");
    EXPECT_EQ(MenuAutoRecordLabel(set), u"自动录音：开");
}

}  // namespace
}  // namespace tvk

namespace tvk {
namespace {

// Empty text or 1 to 65535 without leading zeros: "000080" is refused though its digits name 80,
// as are zero, a sign and letters.
TEST(DesktopRules, PortTextIsEmptyOrOneTo65535) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"", true},       {u"1", true},      {u"9090", true}, {u"65535", true}, {u"0", false},
        {u"65536", false}, {u"70000", false}, {u"-1", false},  {u"90a", false},  {u"000080", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(IsPortText(text), ok) << U8(text);
}

}  // namespace
}  // namespace tvk

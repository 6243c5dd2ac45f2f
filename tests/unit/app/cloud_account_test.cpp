// The cloud account flows of the hub: the forms' tips, log-in and log-out, contact backup and
// restore with timer 2026, the version check. The service is a socket that answers what each
// test queues (support/raw_http_server.h); the account window is the headless one.
#include "app/cloud_account.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/account_forms.h"
#include "app/cloud_settings.h"
#include "cloud/signing.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "support/hub_fixture.h"
#include "support/raw_http_server.h"

namespace tvk {
namespace {

using test::RawHttpServer;

// ---- the forms ---------------------------------------------------------------------------------

struct TipCase {
    // Label that names the generated test case, so it must be a valid gtest name.
    const char* name;
    std::u16string tip;
    // Runs one form check and returns the tip it produces; an empty result means the form passed.
    std::function<std::u16string()> check;
};

// One test runs for each TipCase. The expected tip is compared with what the lambda returns, so
// any ordering of checks inside a form shows up as a different tip.
class FormTips : public testing::TestWithParam<TipCase> {};

TEST_P(FormTips, FirstFailingCheckNamesItself) {
    EXPECT_EQ(GetParam().check(), GetParam().tip);
}

// Builds a RegisterForm by brace initialisation, so the arguments fill its members in declaration
// order: phone, code, nickname, password, confirmation.
RegisterForm Reg(std::u16string phone, std::u16string code, std::u16string nick, std::u16string pwd,
                 std::u16string confirm) {
    return {std::move(phone), std::move(code), std::move(nick), std::move(pwd), std::move(confirm)};
}
// Builds a ResetForm the same way, in the order phone, code, new password, confirmation.
ResetForm Reset(std::u16string phone, std::u16string code, std::u16string pwd, std::u16string confirm) {
    return {std::move(phone), std::move(code), std::move(pwd), std::move(confirm)};
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, FormTips,
    testing::Values(
        // Log in.
        TipCase{"LoginNoAccount", u"账号不能为空",
                [] {
                    // Login forms are brace-built as account, password and two flags. An empty
                    // password passes only when both flags are set, as in LoginRememberedPassword.
                    // With just the second flag set, a later test still gets "密码不能为空".
                    return LoginFormTip({u"", u"x", false, false});
                }},
        TipCase{"LoginNoPassword", u"密码不能为空",
                [] {
                    return LoginFormTip({u"138", u"", false, false});
                }},
        TipCase{"LoginRememberedPassword", u"",
                [] {
                    return LoginFormTip({u"138", u"", true, true});
                }},
        TipCase{"LoginOk", u"",
                [] {
                    return LoginFormTip({u"138", u"x", false, false});
                }},
        // Register, in order.
        TipCase{"RegPhoneEmpty", u"账号有误，请填写正确的手机号码",
                [] { return RegisterFormTip(Reg(u"", u"", u"", u"", u"")); }},
        TipCase{"RegPhoneTenDigits", u"账号有误，请填写正确的手机号码",
                [] { return RegisterFormTip(Reg(u"1380013800", u"1", u"n", u"abcde", u"abcde")); }},
        TipCase{"RegPhoneSixteen", u"账号有误，请填写正确的手机号码",
                [] { return RegisterFormTip(Reg(u"1380013800012345", u"1", u"n", u"abcde", u"abcde")); }},
        TipCase{"RegNoCode", u"验证码不能为空",
                [] { return RegisterFormTip(Reg(u"13800138000", u"", u"", u"", u"")); }},
        TipCase{"RegNoNickname", u"昵称不能为空",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"", u"", u"")); }},
        TipCase{"RegNoPassword", u"密码不能为空",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"", u"")); }},
        TipCase{"RegPasswordOfFour", u"密码长度需要5-15位",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"abcd", u"abcd")); }},
        TipCase{"RegPasswordOfSixteen", u"密码长度需要5-15位",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"abcdefghijklmnop", u"")); }},
        TipCase{"RegEmptyConfirmation", u"两次填入的密码不一致",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"abcde", u"")); }},
        TipCase{"RegConfirmationDiffers", u"两次填入的密码不一致",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"abcde", u"abcdf")); }},
        TipCase{"RegPasswordOfFive", u"",
                [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"abcde", u"abcde")); }},
        TipCase{"RegPasswordOfFifteen", u"",
                [] {
                    // Fifteen units is the upper bound that still passes. RegPasswordOfSixteen
                    // shows that sixteen fails on length before the empty confirmation is checked.
                    return RegisterFormTip(
                        Reg(u"13800138000", u"1", u"n", u"abcdefghijklmno", u"abcdefghijklmno"));
                }},
        // Lengths count UTF-16 units: five Chinese characters are a password of five.
        TipCase{
            "RegChinesePasswordOfFive", u"",
            [] { return RegisterFormTip(Reg(u"13800138000", u"1", u"n", u"一二三四五", u"一二三四五")); }},
        // The register panel's code request.
        TipCase{"RegCodeNoPhone", u"手机号码不能为空", [] { return RegisterCodeTip(u""); }},
        TipCase{"RegCodeTenDigits", u"请填写正确的手机号码", [] { return RegisterCodeTip(u"1380013800"); }},
        TipCase{"RegCodeElevenDigits", u"", [] { return RegisterCodeTip(u"13800138000"); }},
        // Reset, in order.
        TipCase{"ResetCodeTenDigits", u"账号有误，请填写正确的手机号码",
                [] { return ResetCodeTip(u"1380013800"); }},
        TipCase{"ResetCodeElevenDigits", u"", [] { return ResetCodeTip(u"13800138000"); }},
        TipCase{"ResetPhone", u"账号有误，请填写正确的手机号码",
                [] { return ResetFormTip(Reset(u"", u"1", u"abcde", u"abcde")); }},
        TipCase{"ResetNoCode", u"验证码不能为空",
                [] { return ResetFormTip(Reset(u"13800138000", u"", u"", u"")); }},
        TipCase{"ResetNoPassword", u"新密码不能为空",
                [] { return ResetFormTip(Reset(u"13800138000", u"1", u"", u"")); }},
        TipCase{"ResetPasswordOfFour", u"密码长度需要5-15位",
                [] { return ResetFormTip(Reset(u"13800138000", u"1", u"abcd", u"abcd")); }},
        TipCase{"ResetEmptyConfirmation", u"两次填入的密码不一致",
                [] { return ResetFormTip(Reset(u"13800138000", u"1", u"abcde", u"")); }},
        TipCase{"ResetOk", u"",
                [] { return ResetFormTip(Reset(u"13800138000", u"1", u"abcde", u"abcde")); }}),
    [](const testing::TestParamInfo<TipCase>& p) { return p.param.name; });

// CloudBaseUrl trims surrounding spaces and ends the result with one slash. It returns an empty
// string for any scheme other than http or https, and for empty input.
TEST(CloudSettings, BaseUrlsAndTheProxy) {
    EXPECT_EQ(CloudBaseUrl(u"http://h:90"), "http://h:90/");
    EXPECT_EQ(CloudBaseUrl(u" https://h/api/ "), "https://h/api/");
    EXPECT_EQ(CloudBaseUrl(u"ftp://h/"), "");
    EXPECT_EQ(CloudBaseUrl(u"file:///etc/"), "");
    EXPECT_EQ(CloudBaseUrl(u""), "");
    // A default-constructed set has neither proxy field filled, so there is no proxy.
    CTvkDataSet set;
    EXPECT_EQ(ProxyAddress(set), "");
    set.proxy_ip = u"10.0.0.1";
    EXPECT_EQ(ProxyAddress(set), "");  // both fields, or no proxy
    set.proxy_port = u"3128";
    EXPECT_EQ(ProxyAddress(set), "10.0.0.1:3128");
    set.proxy_ip.clear();
    EXPECT_EQ(ProxyAddress(set), "");
    // rfind(..., 0) only matches at position 0, so this checks that the version string starts with
    // "linux ".
    EXPECT_EQ(TerminalVersion().rfind("linux ", 0), 0u);
}

// ---- the flows ---------------------------------------------------------------------------------

constexpr const char* kLoginReply =
    R"({"code":1,"msg":"ok","data":{"id":42,"phone":"13800138000","email":"","nick_name":"张三"}})";

// Fixture for flows that talk to a RawHttpServer on a local port. Each test queues the replies the
// server should give, then drives CloudAccount and reads the outcome back from the headless
// screen, the shell's notices and the database.
class CloudFlows : public test::HubFixture {
  protected:
    // Proxy variables are removed before the hub starts, so none taken from the environment can be
    // applied to the requests meant for the local server.
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        HubFixture::SetUp();
        // Points the cloud service address at the local server, so every flow in these tests
        // reaches it.
        hub_->SetValue(u"cloud", u"url", U16(server_.base()));
        // Every finished flow is appended with its success flag. WaitFlows counts these entries,
        // so flows started earlier in a test must be counted in the target too.
        cloud().SetFlowObserver([this](CloudFlow flow, bool ok) { ended_.push_back({flow, ok}); });
    }
    CloudAccount& cloud() { return hub_->Cloud(); }
    HeadlessCloudScreen& screen() { return shell_.cloud(); }
    // Runs the loop until `count` flows have ended.
    bool WaitFlows(size_t count) {
        return Until([&] { return ended_.size() >= count; });
    }
    // Queues the standard reply, whose user id is 42 and nickname 张三, then logs in as 13800138000
    // with password "secret1". It waits for exactly one more ended flow and asserts that it
    // succeeded.
    void LogIn(bool remember = false) {
        server_.QueueJson(kLoginReply);
        cloud().OpenAccountWindow(AccountPanel::kLogin);
        cloud().Login({u"13800138000", u"secret1", remember, false});
        ASSERT_TRUE(WaitFlows(ended_.size() + 1));
        ASSERT_EQ(ended_.back().second, true);
    }
    std::vector<std::u16string> Notices() const { return shell_.notices(); }

    // Declared before ended_, and both are members, so the server exists for the whole test.
    RawHttpServer server_;
    std::vector<std::pair<CloudFlow, bool>> ended_;
};

TEST_F(CloudFlows, FormErrorsStayInTheWindowAndNothingIsSent) {
    cloud().OpenAccountWindow(AccountPanel::kRegister);
    cloud().Register({u"13800138000", u"1234", u"n", u"abcd", u"abcd"});
    EXPECT_EQ(screen().Window()->Text("lable_reg_tip"), u"密码长度需要5-15位");
    cloud().Login({u"", u"", false, false});
    EXPECT_EQ(screen().Window()->Text("lable_login_tip"), u"账号不能为空");
    cloud().RequestResetCode(u"138");
    EXPECT_EQ(screen().Window()->Text("lable_find_tip"), u"账号有误，请填写正确的手机号码");
    // Pending loop work runs first, so a request posted by mistake would have reached the server
    // before the emptiness check.
    loop_.runPending();
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(CloudFlows, LoginCompletesWithTheAccountStoredHashedAndTheNicknameShown) {
    const int reloads = shell_.reloads(Page::kContacts);
    LogIn();
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The password travels as its md5 hex, never as typed, and is followed by terminal_type=0.
    EXPECT_NE(requests[0].body.find("user_name=13800138000&pwd=" + md5Hex("secret1") + "&terminal_type=0"),
              std::string::npos);
    EXPECT_TRUE(shell_.loggedIn());
    EXPECT_EQ(screen().Nickname(), u"张三");
    EXPECT_EQ(screen().Window(), nullptr);  // the account window closed
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"13800138000");
    // The id 42 from the reply's data becomes the user id as a string.
    EXPECT_EQ(cloud().UserId(), u"42");
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloads + 1);
    // table_user keeps the md5 that is sent to the service in password. passwordlocal holds a
    // separate hash that is checked through VerifyPassword rather than compared as text.
    EXPECT_EQ(Scalar("select password from table_user where acount='13800138000'"), md5Hex("secret1"));
    EXPECT_EQ(Scalar("select rmdpsd from table_user"), "0");
    EXPECT_EQ(Scalar("select nikename from table_user"), "张三");
    EXPECT_TRUE(VerifyPassword(Scalar("select passwordlocal from table_user"), "secret1"));
    EXPECT_EQ(hub_->CurrentAccountRecord().acount, u"13800138000");
    ASSERT_EQ(hub_->Accounts().size(), 1u);
}

TEST_F(CloudFlows, RememberedPasswordIsOfferedAndSentAsTheStoredHash) {
    // Unticked: the next opening leaves the edits empty.
    LogIn(false);
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    EXPECT_FALSE(screen().Window()->RememberChecked());
    EXPECT_EQ(screen().Window()->Text("edit_login_acount"), u"");
    screen().Window()->Close();
    // Ticked: the account and a remembered password are offered; the log-in sends the stored hash.
    LogIn(true);
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    EXPECT_TRUE(screen().Window()->RememberChecked());
    // The password edit stays empty even when a password is remembered. A later Login with an
    // empty password and both flags set then sends the stored md5.
    EXPECT_TRUE(screen().Window()->PasswordRemembered());
    EXPECT_EQ(screen().Window()->Text("edit_login_acount"), u"13800138000");
    EXPECT_EQ(screen().Window()->Text("edit_login_pwd"), u"");
    server_.QueueJson(kLoginReply);
    cloud().Login({u"13800138000", u"", true, true});
    // Three ended flows: the two LogIn calls and this log-in.
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_TRUE(ended_.back().second);
    EXPECT_NE(server_.Requests().back().body.find("&pwd=" + md5Hex("secret1") + "&"), std::string::npos);
    // The local password stays the one set when it was last typed.
    EXPECT_TRUE(VerifyPassword(Scalar("select passwordlocal from table_user"), "secret1"));

    // An account that is not remembered never logs in with its stored password.
    Scalar("update table_user set rmdpsd=0");
    const size_t sent = server_.Requests().size();
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"", false, true});
    EXPECT_EQ(screen().Window()->Text("lable_login_tip"), u"密码不能为空");
    loop_.runPending();
    EXPECT_EQ(server_.Requests().size(), sent);
}

TEST_F(CloudFlows, LoginOfAnotherAccountDoesNotInheritThePreviousAccountsRow) {
    LogIn(true);
    // A second account, id 7, with no rmdpsd given. Its row must start fresh and not take the
    // first account's remembered flag or nickname.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"id":7,"phone":"13900139000","nick_name":"李四"}})");
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13900139000", u"other12", false, false});
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(Scalar("select nikename || '/' || rmdpsd from table_user where acount='13900139000'"),
              "李四/0");
    EXPECT_EQ(Scalar("select nikename || '/' || rmdpsd from table_user where acount='13800138000'"),
              "张三/1");
}

TEST_F(CloudFlows, ServiceRefusalsGoToTheWindowOrToANotice) {
    // code 0 is a refusal. Its msg is shown as the login tip while the account window is open.
    server_.QueueJson(R"({"code":0,"msg":"账号或密码错误"})");
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"wrong", false, false});
    ASSERT_TRUE(WaitFlows(1));
    EXPECT_EQ(screen().Window()->Text("lable_login_tip"), u"账号或密码错误");
    EXPECT_FALSE(shell_.loggedIn());
    // With the window closed the same answer is a notice.
    screen().Window()->Close();
    server_.QueueJson(R"({"code":0,"msg":"该手机号已注册"})");
    cloud().Register({u"13800138000", u"1234", u"n", u"abcde", u"abcde"});
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(Notices().back(), u"该手机号已注册");
}

TEST_F(CloudFlows, CodeSentIsSaidOnlyOnTheRegisterPanel) {
    cloud().OpenAccountWindow(AccountPanel::kRegister);
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().RequestRegisterCode(u"13800138000");
    ASSERT_TRUE(WaitFlows(1));
    EXPECT_EQ(screen().Window()->Text("lable_reg_tip"), u"发送验证成功，请注意查看");
    // Register-panel code requests send type=0; the reset panel's request below sends type=1.
    EXPECT_EQ(server_.Requests().back().body, "type=0&phone=13800138000");
    // From the reset panel: type 1 and no success text.
    cloud().OpenAccountWindow(AccountPanel::kFindPassword1);
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().RequestResetCode(u"13800138000");
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(server_.Requests().back().body, "type=1&phone=13800138000");
    EXPECT_EQ(screen().Window()->Text("lable_find_tip"), u"");
    EXPECT_TRUE(Notices().empty());
}

TEST_F(CloudFlows, AResetPasswordLeadsToTheLoginPanelWithTheNewPassword) {
    cloud().OpenAccountWindow(AccountPanel::kFindPassword1);
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    // Reset fields in order: phone, code, new password, confirmation.
    cloud().ResetPassword({u"13800138000", u"123456", u"newpass", u"newpass"});
    ASSERT_TRUE(WaitFlows(1));
    // The new password is sent as its md5 hex, the same way the log-in sends its password.
    EXPECT_EQ(server_.Requests().back().body, "phone=13800138000&code=123456&new_pwd=" + md5Hex("newpass"));
    // A successful reset switches the window to the login panel and pre-fills the phone number and
    // the new password as typed.
    EXPECT_EQ(screen().Window()->VisiblePanel(), AccountPanel::kLogin);
    EXPECT_EQ(screen().Window()->Text("edit_login_acount"), u"13800138000");
    EXPECT_EQ(screen().Window()->Text("edit_login_pwd"), u"newpass");
}

TEST_F(CloudFlows, LogoutClearsTheAccountAndTheTransfersRefuseWithoutLogin) {
    LogIn();
    cloud().Logout();
    EXPECT_FALSE(shell_.loggedIn());
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"");
    cloud().Backup();
    cloud().Restore();
    // The two refusals come in call order. Neither shows the busy indicator or reaches the server.
    EXPECT_EQ(Notices(), (std::vector<std::u16string>{u"请登录后再备份联系人", u"请登录后再同步联系人"}));
    EXPECT_EQ(screen().BusyShown(), 0);
    EXPECT_EQ(server_.Requests().size(), 1u);  // only the log-in
}

TEST_F(CloudFlows, BackupSendsTheAccountsBookAndSaysHowItWent) {
    LogIn();
    CTvkDataContact c;
    c.name = u"A&B+C";
    c.phone = u"13800000001";
    ASSERT_TRUE(hub_->Db().Contacts().Add(c));
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().Backup();
    // The busy indicator and the transfer timer are both set as soon as Backup is called, before
    // any answer arrives. Both are cleared when the flow ends.
    EXPECT_TRUE(screen().Busy());
    EXPECT_EQ(screen().BusyLabel(), u"正在备份联系人");
    EXPECT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    EXPECT_EQ(Notices().back(), u"备份联系人成功");
    const std::string body = server_.Requests().back().body;
    EXPECT_EQ(body.rfind("user_id=42&contacts_json=[   {", 0), 0u) << body;
    // In names, "&" is sent as "<*0*>" and "+" as "<*_*>". Restore maps them back, as its test
    // with A&B+C shows.
    EXPECT_NE(body.find("\"name\" : \"A<*0*>B<*_*>C\""), std::string::npos) << body;
    EXPECT_EQ(body.find('\n'), std::string::npos);

    // A refusal while backing up becomes a notice of "备份联系人失败:" followed by the service's msg.
    server_.QueueJson(R"({"code":0,"msg":"空间已满"})");
    cloud().Backup();
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_EQ(Notices().back(), u"备份联系人失败:空间已满");
}

TEST_F(CloudFlows, ALargeBookIsReadInSlicesAndSentWhole) {
    LogIn();
    // More contacts than one slice reads, in id order, with another account's rows in between.
    Scalar(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 4500) "
        "insert into table_contact(user, name, phone) select case when i % 1000 = 500 then 'other' else "
        "'13800138000' end, 'c' || i, '139' || printf('%08d', i) from n");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().Backup();
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(Notices().back(), u"备份联系人成功");
    const std::string body = server_.Requests().back().body;
    size_t objects = 0, last = 0;
    bool ordered = true;
    // Walks each "name" : "c… occurrence in the body and counts the objects. It also checks that
    // the numbers rise, which is how the id order is verified.
    for (size_t at = body.find("\"name\" : \"c"); at != std::string::npos;
         at = body.find("\"name\" : \"c", at + 1)) {
        // The text "name" : "c is 11 characters long, so substr(at + 11) starts at the digits.
        // stoul stops at the closing quote; for example "c17" gives 17.
        const size_t n = std::stoul(body.substr(at + 11));
        ordered = ordered && n > last;
        last = n;
        ++objects;
    }
    EXPECT_EQ(objects, 4495u);
    EXPECT_TRUE(ordered);
    // c500 is the first of the five contacts filed under 'other', so it must not be in the body.
    EXPECT_EQ(body.find("c500\""), std::string::npos);  // another account's contact
}

TEST_F(CloudFlows, TimerTwentyTwentySixEndsATransferThatGetsNoAnswer) {
    LogIn();
    // kSilent makes the server take the request and never answer, so only the transfer timer can
    // end the backup.
    server_.Queue({RawHttpServer::Action::kSilent, {}});
    cloud().Backup();
    // Two requests: the log-in and the unanswered backup.
    ASSERT_TRUE(server_.WaitRequests(2));
    ASSERT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
    // Re-arming the transfer timer with 0 lets the following runPending deliver it without waiting
    // for its real interval.
    loop_.setTimer(kTimerContactTransfer, 0);  // its five minutes are up
    loop_.runPending();
    EXPECT_EQ(Notices().back(), u"网络超时，请稍后再试......");
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    // A timed-out backup ends as a failed kBackup flow, with the timeout notice and the indicator
    // cleared.
    ASSERT_EQ(ended_.back(), std::make_pair(CloudFlow::kBackup, false));
}

TEST_F(CloudFlows, RestoreStoresTheBookOnceAndSaysSo) {
    LogIn();
    // Three entries. The first tests name decoding and phone clean-up ("<*_*>86 138-0000-0001" is
    // stored as 13800000001). The second is a plain contact. The third is all empty with id 0;
    // after each round the table holds only two rows.
    const std::string reply =
        R"({"code":1,"msg":"ok","data":[{"id":5,"name":"A<*0*>B<*_*>C","phone":"<*_*>86 138-0000-0001",)"
        R"("email":"e","company":"c","address":"a","remark":"r"},{"id":6,"name":"张三","phone":"13900000002"},)"
        R"({"id":0,"name":"","phone":"","email":"","company":"","address":"","remark":""}]})";
    // Restoring the same reply twice still leaves two rows, so a second restore does not add
    // duplicates.
    for (int round = 0; round < 2; ++round) {
        server_.QueueJson(reply);
        cloud().Restore();
        EXPECT_EQ(screen().BusyLabel(), u"正在同步联系人");
        // Ended flows are the log-in plus one per round.
        ASSERT_TRUE(WaitFlows(2 + round));
        EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, true));
        EXPECT_EQ(Notices().back(), u"同步联系人成功");
        EXPECT_FALSE(screen().Busy());
        EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    }
    // Restore sends the user id in the query string, not in the body.
    EXPECT_EQ(server_.Requests().back().requestLine, "POST /api/v1/contact?user_id=42 HTTP/1.1");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    // The service's id 6 is stored in cid and the account in user; home and other stay empty. The
    // row is found by nameindex 'ZS'.
    EXPECT_EQ(Scalar("select name || '|' || phone || '|' || home || '|' || other || '|' || cid || '|' || user"
                     " from table_contact where nameindex='ZS'"),
              "张三|13900000002|||6|13800138000");
    EXPECT_EQ(Scalar("select name from table_contact where phone='13800000001'"), "A&B+C");
}

// A restore reply, the exact notices it must produce and whether the kRestore flow counts as a
// success.
struct RestoreCase {
    const char* name;
    std::string reply;
    std::vector<std::u16string> notices;
    bool ok;
};

class RestoreReplies : public CloudFlows, public testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreReplies, EachEndsTheTransfer) {
    LogIn();
    server_.QueueJson(GetParam().reply);
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, GetParam().ok));
    EXPECT_EQ(Notices(), GetParam().notices);
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    // None of these replies stores anything. A refusal says "下载联系人失败", while null or empty data
    // ends successfully with no notice.
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, RestoreReplies,
    testing::Values(RestoreCase{"Refused", R"({"code":0,"msg":"请先登录"})", {u"下载联系人失败"}, false},
                    RestoreCase{"DataNull", R"({"code":1,"msg":"ok","data":null})", {}, true},
                    RestoreCase{"DataEmpty", R"({"code":1,"msg":"ok","data":[]})", {}, true}),
    [](const testing::TestParamInfo<RestoreCase>& p) { return p.param.name; });

// 5000 contacts are enough that storing them spans several loop turns, which Storing() reports
// while they go in.
TEST_F(CloudFlows, ALargeRestoreIsStoredOverSeveralTurnsInOneTransaction) {
    LogIn();
    std::string data;
    // Builds entries with ids 1 to 5000, names n0 to n4999 and phones 13710000000 upwards.
    for (int i = 0; i < 5000; ++i)
        data += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i + 1) + ",\"name\":\"n" +
                std::to_string(i) + "\",\"phone\":\"137" + std::to_string(10000000 + i) + "\"}";
    server_.QueueJson("{\"code\":1,\"msg\":\"ok\",\"data\":[" + data + "]}");
    const int reloads = shell_.reloads(Page::kContacts);
    cloud().Restore();
    ASSERT_TRUE(Until([&] { return cloud().Storing(); }));
    // Meanwhile the loop keeps turning: other work runs between the slices, the store still going.
    bool ranWhileStoring = false;
    // The posted task runs between slices, so it sees Storing() still true. This shows the loop is
    // not blocked for the whole store.
    loop_.post([&] { ranWhileStoring = cloud().Storing(); });
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_TRUE(ranWhileStoring);
    EXPECT_EQ(Notices().back(), u"同步联系人成功");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "5000");
    // The contacts page is reloaded once after all slices, not once per slice.
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloads + 1);
}

TEST_F(CloudFlows, AContactTheDatabaseRefusesUndoesTheWholeRestore) {
    LogIn();
    // This trigger aborts any insert named '坏'. '坏' is the second entry, so '好' has already been
    // inserted when the abort happens.
    Scalar(
        "create trigger refuse before insert on table_contact when new.name='坏' "
        "begin select raise(abort, 'refused'); end");
    server_.QueueJson(
        R"({"code":1,"msg":"ok","data":[{"id":1,"name":"好","phone":"13700000001"},)"
        R"({"id":2,"name":"坏","phone":"13700000002"},{"id":3,"name":"也好","phone":"13700000003"}]})");
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, false));
    EXPECT_EQ(Notices().back(), u"同步联系人失败");
    // Zero rows means '好' was rolled back too: the whole restore is one transaction.
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(cloud().Storing());
}

TEST_F(CloudFlows, RestoreThatCannotBeginItsTransactionStoresNothing) {
    LogIn();
    server_.QueueJson(R"({"code":1,"msg":"ok","data":[{"id":5,"name":"王五","phone":"13700137000"}]})");
    // A transaction already open on the hub's own connection makes "begin transaction" fail.
    ASSERT_TRUE(hub_->Db().UserDb().InTransaction([&] {
        cloud().Restore();
        ASSERT_TRUE(WaitFlows(2));
    }));
    EXPECT_EQ(Notices().back(), u"同步联系人失败");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
    EXPECT_FALSE(screen().Busy());
}

TEST_F(CloudFlows, TransportFailuresOfTheTransfersEndThemQuietlyOrWithAReason) {
    LogIn();
    // kClose drops the connection without a reply. The restore then ends with no notice at all.
    server_.Queue({RawHttpServer::Action::kClose, {}});
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    EXPECT_TRUE(Notices().empty());

    // Nobody listens any more: "无法连接到服务器", except for the version check.
    int closedPort;
    {
        RawHttpServer gone;
        closedPort = gone.port();
    }
    hub_->SetValue(u"cloud", u"url", U16("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_EQ(Notices(), std::vector<std::u16string>{u"无法连接到服务器"});
    EXPECT_FALSE(screen().Busy());
    cloud().CheckVersion(true);
    ASSERT_TRUE(WaitFlows(4));
    // Still one notice: a version check that cannot connect ends its flow without adding
    // "无法连接到服务器".
    EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(CloudFlows, AFailingVersionCheckLeavesABackupsIndicatorAlone) {
    LogIn();
    // The backup gets no answer, so its busy indicator and timer stay up while the version check
    // runs and fails.
    server_.Queue({RawHttpServer::Action::kSilent, {}});
    cloud().Backup();
    ASSERT_TRUE(server_.WaitRequests(2));
    server_.Queue({RawHttpServer::Action::kClose, {}});
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kVersionCheck, false));
    // A failed version check must leave the unfinished backup's indicator and timer as they were.
    EXPECT_TRUE(screen().Busy());
    EXPECT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
}

TEST_F(CloudFlows, VersionCheckShowsANewerVersionAlwaysAndNoNewerOneOnlyWhenAsked) {
    // 1.3.10 is expected to count as no newer version here, and 1.3.4 below as a newer one.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.10","download_url":"http://d/x"}})");
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(1));
    // An automatic check with no newer version sets no update text.
    EXPECT_EQ(screen().UpdateText(), u"");  // automatic: nothing to say

    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.10","download_url":"http://d/x"}})");
    cloud().CheckVersion(true);
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(screen().UpdateText(), u"没有发现新版本，谢谢对Tovrilka的支持");

    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.4","download_url":"http://d/new"}})");
    // The update dialog is closed before the next automatic check.
    cloud().OnUpdateDialogClosed();
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_EQ(screen().UpdateText(), u"发现新版本,建议更新后使用，版本号：1.3.4");
    EXPECT_EQ(screen().DownloadUrl(), "http://d/new");

    // Any code other than 1 is a failure. A check the user asked for reports it as "检查新版本失败:"
    // followed by msg.
    server_.QueueJson(R"({"code":2,"msg":"维护中"})");
    cloud().CheckVersion(true);
    ASSERT_TRUE(WaitFlows(4));
    EXPECT_EQ(Notices().back(), u"检查新版本失败:维护中");
    // The version check posts to the common endpoint with terminal_type=0 in the query.
    EXPECT_EQ(server_.Requests().back().requestLine, "POST /api/v1/common?terminal_type=0 HTTP/1.1");
}

TEST_F(CloudFlows, WithoutAServiceAddressTheUserIsToldAndTheStartUpCheckStaysQuiet) {
    hub_->SetValue(u"cloud", u"url", u"");
    // The automatic check at start-up stays silent without an address. Log-in and feedback say
    // which ini key is missing.
    cloud().CheckVersion(false);
    EXPECT_TRUE(Notices().empty());
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"secret1", false, false});
    EXPECT_EQ(Notices().back(), u"云服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] url）");
    // Feedback has its own address key, feedback_url, so the cloud url being empty and the
    // feedback address being unset are reported separately.
    cloud().SendFeedback(u"好用", u"");
    EXPECT_EQ(screen().FeedbackResults().back(),
              u"意见反馈服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] feedback_url）");
}

TEST_F(CloudFlows, FeedbackIsPostedAsAFormAndItsOutcomeShown) {
    hub_->SetValue(u"cloud", u"feedback_url", U16(server_.base()));
    // Empty content is refused locally with a tip; the flow count in this test starts from the one
    // send below.
    cloud().SendFeedback(u"", u"");
    EXPECT_EQ(screen().FeedbackResults().back(), u"请填写反馈内容");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().SendFeedback(u"A&B 好", u"12345");
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(screen().FeedbackResults().back(), u"提交成功，感谢您的反馈");
    const auto r = server_.Requests().back();
    EXPECT_EQ(r.requestLine, "POST /api/feedback HTTP/1.1");
    // The operation travels as a "cmd: add" header alongside the form body.
    EXPECT_EQ(r.Header("cmd"), "add");
    // Form values are percent-encoded as UTF-8: "&" becomes %26, the space %20, and 好 its three
    // UTF-8 bytes.
    EXPECT_NE(r.body.find("&content=A%26B%20%E5%A5%BD&tel=12345"), std::string::npos) << r.body;
}

}  // namespace
}  // namespace tvk

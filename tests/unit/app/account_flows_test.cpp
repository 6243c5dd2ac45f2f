// The account flows of the hub and the checks of the account window's forms: the forms' tips,
// log-in and log-out, registration and password reset with their verification codes.
#include "app/account_flows.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/account_forms.h"
#include "app/cloud_settings.h"
#include "cloud/signing.h"
#include "common/password_hash.h"
#include "common/text.h"
#include "support/cloud_flows.h"

namespace tvk {
namespace {

using test::CloudFlows;
using test::kLoginReply;
using test::RawHttpServer;

// ---- the forms ---------------------------------------------------------------------------------

struct TipCase {
    // Each case pairs the tip a form should show with a check that returns the form's actual tip.
    const char* name;
    std::u16string tip;
    std::function<std::u16string()> check;
};

class FormTips : public testing::TestWithParam<TipCase> {};

TEST_P(FormTips, FirstFailingCheckNamesItself) {
    // Each form function returns the tip of its first failing check, or an empty tip when all
    // checks pass.
    EXPECT_EQ(GetParam().check(), GetParam().tip);
}

// Fields in order: phone, code, nickname, password, confirmation.
RegisterForm Reg(std::u16string phone, std::u16string code, std::u16string nick, std::u16string pwd,
                 std::u16string confirm) {
    return {std::move(phone), std::move(code), std::move(nick), std::move(pwd), std::move(confirm)};
}
// Fields in order: phone, code, password, confirmation.
ResetForm Reset(std::u16string phone, std::u16string code, std::u16string pwd, std::u16string confirm) {
    return {std::move(phone), std::move(code), std::move(pwd), std::move(confirm)};
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, FormTips,
    testing::Values(
        // Log in.
        TipCase{"LoginNoAccount", u"账号不能为空",
                [] {
                    return LoginFormTip({u"", u"x", false, false});
                }},
        TipCase{"LoginNoPassword", u"密码不能为空",
                [] {
                    return LoginFormTip({u"138", u"", false, false});
                }},
        TipCase{"LoginRememberedPassword", u"",
                [] {
                    // An empty password passes only with both flags set; the flow test shows the
                    // same log-in failing when the first flag, remember, is false.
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
                    // Five and fifteen are the accepted bounds; four and sixteen fail.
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

TEST(CloudSettings, BaseUrlsAndTheProxy) {
    // URLs are trimmed and given a trailing slash, and only http and https are kept; any other
    // scheme, or an empty value, gives "".
    EXPECT_EQ(CloudBaseUrl(u"http://h:90"), "http://h:90/");
    EXPECT_EQ(CloudBaseUrl(u" https://h/api/ "), "https://h/api/");
    EXPECT_EQ(CloudBaseUrl(u"ftp://h/"), "");
    EXPECT_EQ(CloudBaseUrl(u"file:///etc/"), "");
    EXPECT_EQ(CloudBaseUrl(u""), "");
    CTvkDataSet set;
    EXPECT_EQ(ProxyAddress(set), "");
    set.proxy_ip = u"10.0.0.1";
    EXPECT_EQ(ProxyAddress(set), "");  // both fields, or no proxy
    set.proxy_port = u"3128";
    EXPECT_EQ(ProxyAddress(set), "10.0.0.1:3128");
    set.proxy_ip.clear();
    EXPECT_EQ(ProxyAddress(set), "");
    // The terminal version starts with "linux ".
    EXPECT_EQ(TerminalVersion().rfind("linux ", 0), 0u);
}

// ---- the flows ---------------------------------------------------------------------------------

TEST_F(CloudFlows, FormErrorsStayInTheWindowAndNothingIsSent) {
    cloud().OpenAccountWindow(AccountPanel::kRegister);
    // A four-character password stops at the tip before anything is sent.
    cloud().Register({u"13800138000", u"1234", u"n", u"abcd", u"abcd"});
    EXPECT_EQ(screen().Window()->Text("lable_reg_tip"), u"密码长度需要5-15位");
    cloud().Login({u"", u"", false, false});
    EXPECT_EQ(screen().Window()->Text("lable_login_tip"), u"账号不能为空");
    cloud().RequestResetCode(u"138");
    EXPECT_EQ(screen().Window()->Text("lable_find_tip"), u"账号有误，请填写正确的手机号码");
    // Lets any queued request go out, so the empty request list is meaningful.
    loop_.runPending();
    EXPECT_TRUE(server_.Requests().empty());
    EXPECT_TRUE(Notices().empty());
}

TEST_F(CloudFlows, LoginCompletesWithTheAccountStoredHashedAndTheNicknameShown) {
    // The contacts page's reload count before logging in; a log-in reloads it once.
    const int reloads = shell_.reloads(Page::kContacts);
    LogIn();
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The body carries the MD5 hex of the password, not the password itself.
    EXPECT_NE(requests[0].body.find("user_name=13800138000&pwd=" + md5Hex("secret1") + "&terminal_type=0"),
              std::string::npos);
    EXPECT_TRUE(shell_.loggedIn());
    EXPECT_EQ(screen().Nickname(), u"张三");
    EXPECT_EQ(screen().Window(), nullptr);  // the account window closed
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"13800138000");
    EXPECT_EQ(cloud().UserId(), u"42");
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloads + 1);
    // Not remembered: the hash log-in sends is not kept.
    EXPECT_EQ(Scalar("select password from table_user where acount='13800138000'"), "");
    EXPECT_EQ(Scalar("select rmdpsd from table_user"), "0");
    EXPECT_EQ(Scalar("select nikename from table_user"), "张三");
    // passwordlocal keeps a hash that VerifyPassword accepts for the typed password, even when the
    // password is not remembered.
    EXPECT_TRUE(VerifyPassword(Scalar("select passwordlocal from table_user"), "secret1"));
    EXPECT_EQ(hub_->Session().Current().acount, u"13800138000");
    ASSERT_EQ(hub_->Session().Stored().size(), 1u);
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
    EXPECT_TRUE(screen().Window()->PasswordRemembered());
    EXPECT_EQ(screen().Window()->Text("edit_login_acount"), u"13800138000");
    // The password edit stays empty; only PasswordRemembered tells that a stored hash is on hand.
    EXPECT_EQ(screen().Window()->Text("edit_login_pwd"), u"");
    server_.QueueJson(kLoginReply);
    cloud().Login({u"13800138000", u"", true, true});
    // Three flows: the two earlier log-ins and this one.
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_TRUE(ended_.back().second);
    EXPECT_NE(server_.Requests().back().body.find("&pwd=" + md5Hex("secret1") + "&"), std::string::npos);
    // The local password stays the one set when it was last typed.
    EXPECT_TRUE(VerifyPassword(Scalar("select passwordlocal from table_user"), "secret1"));

    // An account that is not remembered never logs in with its stored password.
    Scalar("update table_user set rmdpsd=0");
    // With rmdpsd cleared in the table, the same log-in with an empty password stops at the tip
    // and sends nothing.
    const size_t sent = server_.Requests().size();
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"", false, true});
    EXPECT_EQ(screen().Window()->Text("lable_login_tip"), u"密码不能为空");
    loop_.runPending();
    EXPECT_EQ(server_.Requests().size(), sent);
}

TEST_F(CloudFlows, LoginOfAnotherAccountDoesNotInheritThePreviousAccountsRow) {
    LogIn(true);
    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"id":7,"phone":"13900139000","nick_name":"李四"}})");
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13900139000", u"other12", false, false});
    ASSERT_TRUE(WaitFlows(2));
    // B's row starts fresh and takes nothing from A's remembered row.
    EXPECT_EQ(Scalar("select nikename || '/' || rmdpsd from table_user where acount='13900139000'"),
              "李四/0");
    EXPECT_EQ(Scalar("select nikename || '/' || rmdpsd from table_user where acount='13800138000'"),
              "张三/1");
}

TEST_F(CloudFlows, ServiceRefusalsGoToTheWindowOrToANotice) {
    server_.QueueJson(R"({"code":0,"msg":"账号或密码错误"})");
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"wrong", false, false});
    ASSERT_TRUE(WaitFlows(1));
    // While the window is open, the service's refusal message becomes its tip.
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
    // Registration codes are requested with type 0.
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
    cloud().ResetPassword({u"13800138000", u"123456", u"newpass", u"newpass"});
    ASSERT_TRUE(WaitFlows(1));
    // new_pwd is the MD5 hex of the new password.
    EXPECT_EQ(server_.Requests().back().body, "phone=13800138000&code=123456&new_pwd=" + md5Hex("newpass"));
    EXPECT_EQ(screen().Window()->VisiblePanel(), AccountPanel::kLogin);
    EXPECT_EQ(screen().Window()->Text("edit_login_acount"), u"13800138000");
    EXPECT_EQ(screen().Window()->Text("edit_login_pwd"), u"newpass");
}

// The flows of one group wait for each other, never for another group's: a log-in goes through
// while the feedback service keeps silent (the start-up version check shares its client).
TEST_F(CloudFlows, ALogInDoesNotWaitForASilentFeedbackService) {
    // A second fake server that never answers.
    RawHttpServer feedback;
    feedback.Queue({RawHttpServer::Action::kSilent, {}});
    // Points feedback_url at the silent server.
    hub_->Ini().SetValue(u"cloud", u"feedback_url", U16(feedback.base()));
    cloud().SendFeedback(u"好用", u"");
    // The feedback request is in flight before the log-in starts.
    ASSERT_TRUE(feedback.WaitRequests(1));
    LogIn();
    EXPECT_TRUE(shell_.loggedIn());
    EXPECT_TRUE(screen().FeedbackResults().empty());  // the feedback is still on its way
}

TEST_F(CloudFlows, LogoutClearsTheAccountAndTheTransfersRefuseWithoutLogin) {
    LogIn();
    cloud().Logout();
    EXPECT_FALSE(shell_.loggedIn());
    EXPECT_EQ(hub_->Db().UserDb().Account(), u"");
    // Without a log-in, backup and restore refuse with notices, show no busy state and send
    // nothing.
    cloud().Backup();
    cloud().Restore();
    EXPECT_EQ(Notices(), (std::vector<std::u16string>{u"请登录后再备份联系人", u"请登录后再同步联系人"}));
    EXPECT_EQ(screen().BusyShown(), 0);
    EXPECT_EQ(server_.Requests().size(), 1u);  // only the log-in
}

}  // namespace
}  // namespace tvk

// The version check and the feedback form of the hub.
#include "app/updates_and_feedback.h"

#include <gtest/gtest.h>

#include "support/cloud_flows.h"

namespace tvk {
namespace {

using test::CloudFlows;
using test::kLoginReply;
using test::RawHttpServer;

// The silent reply leaves the backup's request unanswered, which keeps its flow running. The
// closed connection then fails the version check. That failure ends its own flow but must leave
// the busy indicator and the contact transfer timer as the backup left them.
TEST_F(CloudFlows, AFailingVersionCheckLeavesABackupsIndicatorAlone) {
    LogIn();
    server_.Queue({RawHttpServer::Action::kSilent, {}});
    cloud().Backup();
    ASSERT_TRUE(server_.WaitRequests(2));
    server_.Queue({RawHttpServer::Action::kClose, {}});
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kVersionCheck, false));
    EXPECT_TRUE(screen().Busy());
    EXPECT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
}

// The automatic check reports nothing for 1.3.10, while an asked-for check says that no newer
// version exists.
TEST_F(CloudFlows, VersionCheckShowsANewerVersionAlwaysAndNoNewerOneOnlyWhenAsked) {
    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.10","download_url":"http://d/x"}})");
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(1));
    EXPECT_EQ(screen().UpdateText(), u"");  // automatic: nothing to say

    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.10","download_url":"http://d/x"}})");
    cloud().CheckVersion(true);
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(screen().UpdateText(), u"没有发现新版本，谢谢对Tovrilka的支持");

    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"version":"1.3.4","download_url":"http://d/new"}})");
    // The update dialog is marked closed before the next automatic check, which then shows version
    // 1.3.4 and its download link.
    cloud().OnUpdateDialogClosed();
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_EQ(screen().UpdateText(), u"发现新版本,建议更新后使用，版本号：1.3.4");
    EXPECT_EQ(screen().DownloadUrl(), "http://d/new");

    // A reply with code 2 turns its msg into a notice. The request line shows the endpoint and
    // query the check posts to.
    server_.QueueJson(R"({"code":2,"msg":"维护中"})");
    cloud().CheckVersion(true);
    ASSERT_TRUE(WaitFlows(4));
    EXPECT_EQ(Notices().back(), u"检查新版本失败:维护中");
    EXPECT_EQ(server_.Requests().back().requestLine, "POST /api/v1/common?terminal_type=0 HTTP/1.1");
}

// With an empty url the automatic check posts no notice. Login and feedback each name the ini key
// that needs setting.
TEST_F(CloudFlows, WithoutAServiceAddressTheUserIsToldAndTheStartUpCheckStaysQuiet) {
    hub_->Ini().SetValue(u"cloud", u"url", u"");
    cloud().CheckVersion(false);
    EXPECT_TRUE(Notices().empty());
    cloud().OpenAccountWindow(AccountPanel::kLogin);
    cloud().Login({u"13800138000", u"secret1", false, false});
    EXPECT_EQ(Notices().back(), u"云服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] url）");
    cloud().SendFeedback(u"好用", u"");
    EXPECT_EQ(screen().FeedbackResults().back(),
              u"意见反馈服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] feedback_url）");
}

// Empty content is refused with a message. Real content is posted with a cmd header of "add", and
// the body is URL-encoded, so '&' becomes %26, the space %20 and the CJK character its UTF-8
// bytes.
TEST_F(CloudFlows, FeedbackIsPostedAsAFormAndItsOutcomeShown) {
    hub_->Ini().SetValue(u"cloud", u"feedback_url", U16(server_.base()));
    cloud().SendFeedback(u"", u"");
    EXPECT_EQ(screen().FeedbackResults().back(), u"请填写反馈内容");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().SendFeedback(u"A&B 好", u"12345");
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_EQ(screen().FeedbackResults().back(), u"提交成功，感谢您的反馈");
    const auto r = server_.Requests().back();
    EXPECT_EQ(r.requestLine, "POST /api/feedback HTTP/1.1");
    EXPECT_EQ(r.Header("cmd"), "add");
    EXPECT_NE(r.body.find("&content=A%26B%20%E5%A5%BD&tel=12345"), std::string::npos) << r.body;
}

}  // namespace
}  // namespace tvk

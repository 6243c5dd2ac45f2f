// The contact backup and restore of the hub: the book read in slices and sent whole, the
// restore's reply stored over several turns in one transaction, timer 2026 and the busy indicator.
#include "app/contact_sync.h"

#include <gtest/gtest.h>

#include "support/cloud_flows.h"

namespace tvk {
namespace {

using test::CloudFlows;
using test::kLoginReply;
using test::RawHttpServer;

TEST_F(CloudFlows, BackupSendsTheAccountsBookAndSaysHowItWent) {
    LogIn();
    CTvkDataContact c;
    // The name contains & and +, which the body has to carry as the escape tokens checked further
    // down rather than as raw characters.
    c.name = u"A&B+C";
    c.phone = u"13800000001";
    ASSERT_TRUE(hub_->Db().Contacts().Add(c));
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    cloud().Backup();
    EXPECT_TRUE(screen().Busy());
    EXPECT_EQ(screen().BusyLabel(), u"正在备份联系人");
    // The transfer timer is armed for as long as the request is out, and each way of ending the
    // transfer disarms it.
    EXPECT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
    // Two ended flows: the login and this backup.
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    EXPECT_EQ(Notices().back(), u"备份联系人成功");
    const std::string body = server_.Requests().back().body;
    // The body starts with the user id followed by the JSON array; the indentation inside shows
    // formatted JSON, yet it holds no newline character.
    EXPECT_EQ(body.rfind("user_id=42&contacts_json=[   {", 0), 0u) << body;
    EXPECT_NE(body.find("\"name\" : \"A<*0*>B<*_*>C\""), std::string::npos) << body;
    EXPECT_EQ(body.find('\n'), std::string::npos);

    // With code 0 the notice appends the service's msg to the failure text.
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
    for (size_t at = body.find("\"name\" : \"c"); at != std::string::npos;
         at = body.find("\"name\" : \"c", at + 1)) {
        // Offset 11 skips the quoted key, the " : " separator, the opening quote and the letter c,
        // so stoul reads the number and stops at the closing quote.
        const size_t n = std::stoul(body.substr(at + 11));
        // Every number has to be larger than the previous one, so the slices are joined in id
        // order with nothing repeated.
        ordered = ordered && n > last;
        last = n;
        ++objects;
    }
    EXPECT_EQ(objects, 4495u);
    EXPECT_TRUE(ordered);
    // c500 is the first of the other account's rows, so it must be missing from the body.
    EXPECT_EQ(body.find("c500\""), std::string::npos);  // another account's contact
}

TEST_F(CloudFlows, TimerTwentyTwentySixEndsATransferThatGetsNoAnswer) {
    LogIn();
    // The silent action takes the request and never answers, so only the timer can end the
    // transfer.
    server_.Queue({RawHttpServer::Action::kSilent, {}});
    cloud().Backup();
    // Two requests: the login and the backup.
    ASSERT_TRUE(server_.WaitRequests(2));
    ASSERT_TRUE(loop_.isTimerArmed(kTimerContactTransfer));
    // A delay of zero lets the following runPending fire the timer straight away.
    loop_.setTimer(kTimerContactTransfer, 0);  // its five minutes are up
    loop_.runPending();
    EXPECT_EQ(Notices().back(), u"网络超时，请稍后再试......");
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    ASSERT_EQ(ended_.back(), std::make_pair(CloudFlow::kBackup, false));
}

TEST_F(CloudFlows, RestoreStoresTheBookOnceAndSaysSo) {
    LogIn();
    // The reply holds escape tokens and a phone with a prefix, spaces and dashes, which the
    // restore has to turn back into A&B+C and 13800000001, plus an all-empty entry with id 0 that
    // must not be stored.
    const std::string reply =
        R"({"code":1,"msg":"ok","data":[{"id":5,"name":"A<*0*>B<*_*>C","phone":"<*_*>86 138-0000-0001",)"
        R"("email":"e","company":"c","address":"a","remark":"r"},{"id":6,"name":"张三","phone":"13900000002"},)"
        R"({"id":0,"name":"","phone":"","email":"","company":"","address":"","remark":""}]})";
    // Restoring the same reply twice still leaves two rows, so the second round replaces the
    // stored book instead of adding to it.
    for (int round = 0; round < 2; ++round) {
        server_.QueueJson(reply);
        cloud().Restore();
        EXPECT_EQ(screen().BusyLabel(), u"正在同步联系人");
        ASSERT_TRUE(WaitFlows(2 + round));
        EXPECT_EQ(ended_.back(), std::make_pair(CloudFlow::kRestore, true));
        EXPECT_EQ(Notices().back(), u"同步联系人成功");
        EXPECT_FALSE(screen().Busy());
        EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    }
    EXPECT_EQ(server_.Requests().back().requestLine, "POST /api/v1/contact?user_id=42 HTTP/1.1");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    // cid keeps the service's id 6, user keeps the account, and fields missing from the reply are
    // stored empty.
    EXPECT_EQ(Scalar("select name || '|' || phone || '|' || home || '|' || other || '|' || cid || '|' || user"
                     " from table_contact where nameindex='ZS'"),
              "张三|13900000002|||6|13800138000");
    EXPECT_EQ(Scalar("select name from table_contact where phone='13800000001'"), "A&B+C");
}

// name is used as the test name suffix, notices is the whole list of notices expected, and ok is
// the success flag the flow ends with.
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
    // None of these replies stores anything; data that is null or an empty array counts as success
    // and shows no notice.
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cloud, RestoreReplies,
    testing::Values(RestoreCase{"Refused", R"({"code":0,"msg":"空间已满"})", {u"下载联系人失败"}, false},
                    // The service no longer knows the session: the window logs out too.
                    RestoreCase{"NotLoggedIn",
                                R"({"code":0,"msg":"请先登录"})",
                                {u"下载联系人失败", u"登录已失效，请重新登录"},
                                false},
                    RestoreCase{"DataNull", R"({"code":1,"msg":"ok","data":null})", {}, true},
                    RestoreCase{"DataEmpty", R"({"code":1,"msg":"ok","data":[]})", {}, true}),
    [](const testing::TestParamInfo<RestoreCase>& p) { return p.param.name; });

TEST_F(CloudFlows, ALargeRestoreIsStoredOverSeveralTurnsInOneTransaction) {
    LogIn();
    std::string data;
    // Each of the 5000 entries has its own id and a distinct phone, 137 followed by eight digits.
    for (int i = 0; i < 5000; ++i)
        data += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i + 1) + ",\"name\":\"n" +
                std::to_string(i) + "\",\"phone\":\"137" + std::to_string(10000000 + i) + "\"}";
    server_.QueueJson("{\"code\":1,\"msg\":\"ok\",\"data\":[" + data + "]}");
    const int reloads = shell_.reloads(Page::kContacts);
    cloud().Restore();
    // Storing becomes true once the reply is being written slice by slice.
    ASSERT_TRUE(Until([&] { return cloud().Storing(); }));
    // Meanwhile the loop keeps turning: other work runs between the slices, the store still going.
    bool ranWhileStoring = false;
    // The posted task runs between two slices; if the store ran as a single blocking step, it
    // would run afterwards and see Storing as false.
    loop_.post([&] { ranWhileStoring = cloud().Storing(); });
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_TRUE(ranWhileStoring);
    EXPECT_EQ(Notices().back(), u"同步联系人成功");
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "5000");
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloads + 1);
}

TEST_F(CloudFlows, AContactTheDatabaseRefusesUndoesTheWholeRestore) {
    LogIn();
    // The trigger aborts the insert of the second contact, so the first one, already inserted, has
    // to be rolled back as well.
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

TEST_F(CloudFlows, TransportFailuresOfTheTransfersEndThemWithAReason) {
    LogIn();
    // The close action drops the connection without sending a reply.
    server_.Queue({RawHttpServer::Action::kClose, {}});
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(2));
    EXPECT_FALSE(screen().Busy());
    EXPECT_FALSE(loop_.isTimerArmed(kTimerContactTransfer));
    EXPECT_EQ(Notices(), std::vector<std::u16string>{u"与服务器的连接中断，请稍后再试"});

    // Nobody listens any more: "无法连接到服务器"; the automatic version check stays quiet.
    int closedPort;
    {
        RawHttpServer gone;
        closedPort = gone.port();
    }
    hub_->Ini().SetValue(u"cloud", u"url", U16("http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    cloud().Restore();
    ASSERT_TRUE(WaitFlows(3));
    EXPECT_EQ(Notices().back(), u"无法连接到服务器");
    EXPECT_FALSE(screen().Busy());
    // The automatic check fails in the same way but adds no notice, so the count stays at two.
    cloud().CheckVersion(false);
    ASSERT_TRUE(WaitFlows(4));
    EXPECT_EQ(Notices().size(), 2u);
    cloud().CheckVersion(true);  // asked for: it says why
    ASSERT_TRUE(WaitFlows(5));
    EXPECT_EQ(Notices().size(), 3u);
    EXPECT_EQ(Notices().back(), u"无法连接到服务器");
}

}  // namespace
}  // namespace tvk

// The management link over real sockets: answers as exact GBK bytes, what reaches the host, the
// missed-call replay, pushed events, one client at a time and the allowed peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mgmt/tvk_server.h"
#include "unit/localapi/socket_client.h"
#include "unit/mgmt/link_host.h"

namespace tvk::test {
namespace {

using namespace std::chrono_literals;

// Same little-endian encoding as the parser reads; the unsigned cast keeps shifts of negative
// types defined.
std::string Le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
            static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

// The messages in double quotes, GBK-encoded.
const std::string kNoBox =
    "22b2d9d7f7caa7b0dca3acc3bbd3d0c1acbdd3546f7672696c6b61b2a6bac5bad0a1a322";  // 没有连接Tovrilka拨号盒
const std::string kNumberEmpty = "22b2d9d7f7caa7b0dca3acbac5c2ebb2bbc4dcceaabfd5a1a322";  // 号码不能为空
const std::string kFixedOk = "22b9ccbbb0b2a6bac5b3c9b9a6a1a322";  // 固话拨号成功
const std::string kNoPhone =
    "22b2d9d7f7caa7b0dca3acb2a6bac5bad0ceb4c1acbdd3cad6bbfaa1a322";  // 拨号盒未连接手机
const std::string kMobileOk = "22cad6bbfab2a6bac5b3c9b9a6a1a322";    // 手机拨号成功
const std::string kDataEmpty = "22b2d9d7f7caa7b0dca3accafdbeddb2bbc4dcceaabfd5a1a322";  // 数据不能为空
const std::string kContentEmpty =
    "22b2d9d7f7caa7b0dca3acb7a2cbcdc4dac8ddb2bbc4dcceaabfd5a1a322";  // 发送内容不能为空
const std::string kSmsOk = "22b7a2cbcdb6ccd0c5b3c9b9a6a1a322";       // 发送短信成功
const std::string kTooMany =
    "22b2d9d7f7caa7b0dca3acd2bbb4ceb7a2cbcdc8cbcafdb2bbc4dcb3acb9fd3230c8cba1a322";  // 不能超过20人
const std::string kHangUpOk = "22b9d2bbfab3c9b9a6a1a322";                            // 挂机成功
const std::string kBusy = "22b2a6bac5caa7b0dca3accfdfc2b7c3a6a1a322";  // 拨号失败，线路忙。
const std::string kWrongNumber =
    "22c4fab2a6b4f2b5c4bac5c2ebb5cdd3da33cebba3acc7ebcae4c8ebd5fdc8b7b5c4bac5c2eba1a322";  // 请输入正确的号码

// The wire form of a command: four type bytes followed directly by the text, with no length field
// and no terminator.
std::string Command(int32_t type, const std::string& text) {
    return Le32(type) + text;
}
// An answer echoes the type, then the result as four bytes (1 on success, 0 on refusal in these
// cases), then the message bytes. One answer is therefore 8 plus half the hex length, which the
// tests use to read exactly one.
std::string AnswerBytes(int32_t type, int32_t result, const std::string& gbkHex) {
    return Le32(type) + Le32(result) + Hex(gbkHex);
}

// Recipients are numbered from 100, so 3 gives phones 100, 101 and 102. Content is pasted in
// unescaped, so callers pass no quotes or backslashes.
std::string SmsJson(int recipients, const std::string& content) {
    std::string list;
    for (int i = 0; i < recipients; ++i)
        list += std::string(i ? "," : "") + "{\"phone\":\"" + std::to_string(100 + i) + "\"}";
    return "{\"list\":[" + list + "],\"content\":\"" + content + "\"}";
}

// The comma-joined list that LinkHost records for the same numbers, e.g. 2 gives "100,101".
std::string Recipients(int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += (i ? "," : "") + std::to_string(100 + i);
    return s;
}

class MgmtLinkTest : public testing::Test {
  protected:
    // Port 0 lets the system pick a free port, read back through port(). An empty allowed peer
    // means only this computer is served, as a later test shows.
    void StartServer(std::string allowedPeer = "") {
        server_ = std::make_unique<CTvkServer>(host_, MgmtLinkSettings{0, 1, std::move(allowedPeer)});
        ASSERT_TRUE(server_->start());
        ASSERT_NE(server_->port(), 0);
    }
    // A client the server has taken up (its missed calls were asked for).
    std::unique_ptr<TestClient> Link(const char* from = "127.0.0.1") {
        const int links = host_.Links();
        auto client = std::make_unique<TestClient>(server_->port(), from);
        EXPECT_TRUE(client->connected());
        EXPECT_TRUE(host_.WaitForLinks(links + 1));
        return client;
    }
    // Stops the server and its threads while host_, which they call into, still exists.
    void TearDown() override { server_.reset(); }

    LinkHost host_;
    std::unique_ptr<CTvkServer> server_;
};

struct CommandCase {
    const char* name;
    bool box, app, phone;
    CommandResult dial;
    std::string command;
    std::string answer;
    std::vector<std::string> requests;
};

class CommandTable : public MgmtLinkTest, public testing::WithParamInterface<CommandCase> {};

// The host's box, link and dial result are set before the server starts. Exactly the expected
// answer's bytes are read, and then the requests the host recorded are compared.
TEST_P(CommandTable, AnswerAndRequests) {
    const CommandCase& c = GetParam();
    host_.box = c.box;
    host_.app = c.app;
    host_.phone = c.phone;
    host_.SetDialResult(c.dial);
    StartServer();
    auto client = Link();
    ASSERT_TRUE(client->Send(c.command));
    EXPECT_EQ(client->Read(c.answer.size()), c.answer);
    EXPECT_EQ(host_.WaitForRequests(c.requests.size()), c.requests);
    // Nothing else follows: the next command's answer is the next thing on the wire.
    host_.box = false;
    ASSERT_TRUE(client->Send(Command(4099, "")));
    EXPECT_EQ(client->Read(8 + kNoBox.size() / 2), AnswerBytes(4099, 0, kNoBox));
    // A refused hang-up records nothing, so the request list is unchanged.
    EXPECT_EQ(host_.Requests(), c.requests);
}

// A failed dial carries the host's message, which comes back in the answer as its GBK bytes.
const CommandResult kDialOk{true, u""};
const CommandResult kDialBusy{false, u"拨号失败，线路忙。"};

// The dial cases show these rules. A missing box is checked before the number. A fixed number
// needs at least three characters, counted as characters: "１２" is six UTF-8 bytes but still
// refused as empty. Digits, '+', space, '-', '*' and '#' pass, while a letter or a full-width
// digit is refused. A mobile number needs the app or phone link, and "1" is long enough for it.
// When the host refuses a dial, the request is still recorded and the answer carries result 0.
INSTANTIATE_TEST_SUITE_P(
    Dial, CommandTable,
    testing::Values(
        CommandCase{
            "FixedNoBox", false, true, true, kDialOk, Command(4096, "123"), AnswerBytes(4096, 0, kNoBox), {}},
        CommandCase{"FixedTwelveRefused",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, "12"),
                    AnswerBytes(4096, 0, kNumberEmpty),
                    {}},
        CommandCase{"FixedEmpty",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, ""),
                    AnswerBytes(4096, 0, kNumberEmpty),
                    {}},
        CommandCase{"FixedCountsCharactersNotBytes",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, "１２"),
                    AnswerBytes(4096, 0, kNumberEmpty),
                    {}},
        CommandCase{"FixedDialled",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, "123"),
                    AnswerBytes(4096, 1, kFixedOk),
                    {"dial fixed 123"}},
        CommandCase{"FixedTextEndsAtZero",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, std::string("010123\0xyz", 10)),
                    AnswerBytes(4096, 1, kFixedOk),
                    {"dial fixed 010123"}},
        // Only dial characters go into the box's frame.
        CommandCase{"FixedDialCharacters",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, "+86 138-0013*8000#"),
                    AnswerBytes(4096, 1, kFixedOk),
                    {"dial fixed +86 138-0013*8000#"}},
        CommandCase{"FixedLetterRefused",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4096, "0101234567x"),
                    AnswerBytes(4096, 0, kWrongNumber),
                    {}},
        CommandCase{"MobileFullWidthRefused",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4097, "１３８００１３８０００"),
                    AnswerBytes(4097, 0, kWrongNumber),
                    {}},
        CommandCase{"FixedRefusedByTheDialFlow",
                    true,
                    false,
                    false,
                    kDialBusy,
                    Command(4096, "123"),
                    AnswerBytes(4096, 0, kBusy),
                    {"dial fixed 123"}},
        CommandCase{
            "MobileNoBox", false, true, true, kDialOk, Command(4097, "1"), AnswerBytes(4097, 0, kNoBox), {}},
        CommandCase{"MobileNoPhone",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4097, "13800138000"),
                    AnswerBytes(4097, 0, kNoPhone),
                    {}},
        CommandCase{"MobileEmpty",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4097, ""),
                    AnswerBytes(4097, 0, kNumberEmpty),
                    {}},
        CommandCase{"MobileThroughApp",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4097, "1"),
                    AnswerBytes(4097, 1, kMobileOk),
                    {"dial phone 1"}},
        CommandCase{"MobileThroughPhoneLink",
                    true,
                    false,
                    true,
                    kDialOk,
                    Command(4097, "13800138000"),
                    AnswerBytes(4097, 1, kMobileOk),
                    {"dial phone 13800138000"}},
        CommandCase{"MobileRefused",
                    true,
                    true,
                    false,
                    kDialBusy,
                    Command(4097, "13800138000"),
                    AnswerBytes(4097, 0, kBusy),
                    {"dial phone 13800138000"}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return std::string(p.param.name); });

// SMS needs the app link; a phone link alone gets the no-phone answer. An empty chunk gets the
// empty-data answer. Empty content is checked before the recipient count, and both 0 and 21
// recipients are refused. List elements without a non-empty "phone" string, plain strings
// included, are skipped. Hang-up needs only the box.
INSTANTIATE_TEST_SUITE_P(
    SmsAndHangUp, CommandTable,
    testing::Values(
        CommandCase{"SmsNoBox",
                    false,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(1, "x")),
                    AnswerBytes(4098, 0, kNoBox),
                    {}},
        CommandCase{"SmsPhoneLinkIsNotEnough",
                    true,
                    false,
                    true,
                    kDialOk,
                    Command(4098, SmsJson(1, "x")),
                    AnswerBytes(4098, 0, kNoPhone),
                    {}},
        CommandCase{
            "SmsEmpty", true, true, false, kDialOk, Command(4098, ""), AnswerBytes(4098, 0, kDataEmpty), {}},
        CommandCase{"SmsOne",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(1, "开会")),
                    AnswerBytes(4098, 1, kSmsOk),
                    {"sms 开会 [100]"}},
        CommandCase{"SmsTwenty",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(20, "hi")),
                    AnswerBytes(4098, 1, kSmsOk),
                    {"sms hi [" + Recipients(20) + "]"}},
        CommandCase{"SmsTwentyOne",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(21, "hi")),
                    AnswerBytes(4098, 0, kTooMany),
                    {}},
        CommandCase{"SmsNoRecipients",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(0, "hi")),
                    AnswerBytes(4098, 0, kTooMany),
                    {}},
        CommandCase{"SmsEmptyContentFirst",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, SmsJson(21, "")),
                    AnswerBytes(4098, 0, kContentEmpty),
                    {}},
        CommandCase{"SmsMissingPhone",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, R"({"list":[{"phone":"1"},{"name":"x"},{"phone":"3"}],"content":"c"})"),
                    AnswerBytes(4098, 1, kSmsOk),
                    {"sms c [1,3]"}},  // an element without a number is no recipient
        CommandCase{"SmsNoElementHasAPhone",
                    true,
                    true,
                    false,
                    kDialOk,
                    Command(4098, R"({"list":[{"name":"x"},"13800138000",{"phone":""}],"content":"c"})"),
                    AnswerBytes(4098, 0, kTooMany),
                    {}},
        CommandCase{"HangUp",
                    true,
                    false,
                    false,
                    kDialOk,
                    Command(4099, ""),
                    AnswerBytes(4099, 1, kHangUpOk),
                    {"hang up"}},
        CommandCase{"HangUpNoBox",
                    false,
                    false,
                    false,
                    kDialOk,
                    Command(4099, ""),
                    AnswerBytes(4099, 0, kNoBox),
                    {}}),
    [](const testing::TestParamInfo<CommandCase>& p) { return std::string(p.param.name); });

// Requests() is read without waiting, so the host call must have finished before the answer was
// written.
TEST_F(MgmtLinkTest, DialRunsBeforeItsAnswerIsSent) {
    StartServer();
    auto client = Link();
    client->Send(Command(4096, "01087654321"));
    EXPECT_EQ(client->Read(8 + kFixedOk.size() / 2), AnswerBytes(4096, 1, kFixedOk));
    EXPECT_EQ(host_.Requests(), std::vector<std::string>{"dial fixed 01087654321"});  // no waiting needed
}

// This text closes its outer object but is not valid JSON. The grown query count shows the chunk
// was handled on its own and answered with nothing, and the hang-up after it is served normally.
TEST_F(MgmtLinkTest, InvalidJsonGetsNoAnswer) {
    host_.app = true;
    StartServer();
    auto client = Link();
    const int queries = host_.Queries();
    client->Send(Command(4098, "{\"list\":[}]"));
    ASSERT_TRUE(host_.WaitForQueries(queries + 1));  // the chunk was taken up on its own
    client->Send(Command(4099, ""));
    EXPECT_EQ(client->Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    EXPECT_EQ(host_.WaitForRequests(1), std::vector<std::string>{"hang up"});
}

// 20 recipients and a long Chinese text are more than one receive: the command is gathered until
// its JSON object is complete.
TEST_F(MgmtLinkTest, SmsInSeveralSegmentsIsGatheredWhole) {
    host_.app = true;
    StartServer();
    auto client = Link();
    std::string content;
    for (int i = 0; i < 60; ++i)
        content += "会议改到下午三点，请准时参加。";
    const std::string command = Command(4098, SmsJson(20, content));
    // The command spans more than two server chunks, so the gathering across receives is what is
    // tested.
    ASSERT_GT(command.size(), 2 * CServer::kChunkBytes);
    const size_t third = command.size() / 3;
    // Thirds with 50 ms gaps, so each arrives as its own receive. When the size is not a multiple
    // of three, a short fourth piece follows.
    for (size_t at = 0; at < command.size(); at += third) {
        client->Send(command.substr(at, third));
        std::this_thread::sleep_for(50ms);
    }
    // The bounded wait turns a missing answer into a failure instead of a blocked read.
    ASSERT_TRUE(client->Readable(5s)) << "no answer";
    EXPECT_EQ(client->Read(8 + kSmsOk.size() / 2), AnswerBytes(4098, 1, kSmsOk));
    EXPECT_EQ(host_.WaitForRequests(1),
              std::vector<std::string>{"sms " + content + " [" + Recipients(20) + "]"});
}

// The next command's header drops the unfinished SMS, so only the hang-up reaches the host.
TEST_F(MgmtLinkTest, UnfinishedSmsIsDroppedForTheNextCommand) {
    host_.app = true;
    StartServer();
    auto client = Link();
    client->Send(Command(4098, "{\"list\":[{\"phone\":\"1\"}],"));
    std::this_thread::sleep_for(50ms);
    client->Send(Command(4099, ""));
    EXPECT_EQ(client->Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    EXPECT_EQ(host_.WaitForRequests(1), std::vector<std::string>{"hang up"});
}

// Both commands come in one send, and the second is discarded with the segment. The later no-box
// answer being the next bytes shows no answer to the fixed dial was written in between.
TEST_F(MgmtLinkTest, TwoCommandsInOneSegmentRunOnlyTheFirst) {
    StartServer();
    auto client = Link();
    client->Send(Command(4099, std::string(1, '\0')) + Command(4096, "123"));
    EXPECT_EQ(client->Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    host_.box = false;
    client->Send(Command(4099, ""));
    EXPECT_EQ(client->Read(8 + kNoBox.size() / 2), AnswerBytes(4099, 0, kNoBox));
    EXPECT_EQ(host_.Requests(), std::vector<std::string>{"hang up"});
}

// Each connect replays every queued number as four type bytes of 1 followed by the number. The
// replay does not empty the queue, so both numbers are still there after two connects.
TEST_F(MgmtLinkTest, MissedCallsReplayedAtEachConnectWithoutEmptyingTheQueue) {
    host_.notices.AddMissedCall(u"01011111111");
    host_.notices.AddMissedCall(u"13922222222");
    StartServer();
    const std::string replay = Le32(1) + "01011111111" + Le32(1) + "13922222222";
    for (int round = 0; round < 2; ++round) {
        auto client = Link();
        EXPECT_EQ(client->Read(replay.size()), replay) << round;
    }
    EXPECT_EQ(host_.notices.MissedCalls().size(), 2u);
}

// A push with no client taken up is dropped. Once a client is linked, the events arrive in push
// order: type 256 with a zero byte before the caller's number, then types 2 and 3 with no text.
TEST_F(MgmtLinkTest, EventsPushedOnlyWhileConnected) {
    StartServer();
    server_->PushHangUp();  // nobody connected: dropped
    EXPECT_EQ(server_->connected, 0);
    auto client = Link();
    EXPECT_EQ(server_->connected, 1);
    server_->PushIncomingCall(u"13800138000");
    server_->PushHangUp();
    server_->PushOffHook();
    const std::string expected = Le32(256) + std::string(1, '\0') + "13800138000" + Le32(2) + Le32(3);
    EXPECT_EQ(client->Read(expected.size()), expected);
}

// The loop waits up to ten seconds for the server to notice the close. After that, send writes
// nothing, and a new client can be taken up.
TEST_F(MgmtLinkTest, LinkEndsWhenThePeerCloses) {
    StartServer();
    auto client = Link();
    client->Close();
    for (int i = 0; i < 1000 && server_->connected; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server_->connected, 0);
    EXPECT_EQ(server_->send("x", 1), 0u);
    auto again = Link();  // the next client is taken up
    EXPECT_EQ(server_->connected, 1);
}

// The second TCP connect succeeds but is not served. There is no answer within 300 ms and its
// missed calls are not asked for. Once the first client closes, its queued command is answered.
TEST_F(MgmtLinkTest, SecondClientWaitsUntilTheFirstHasGone) {
    StartServer();
    auto first = Link();
    TestClient second(server_->port());
    ASSERT_TRUE(second.connected());
    second.Send(Command(4099, ""));
    EXPECT_FALSE(second.Readable(300ms));
    EXPECT_EQ(host_.Links(), 1);
    first->Close();
    EXPECT_EQ(second.Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    EXPECT_EQ(host_.Links(), 2);
}

TEST_F(MgmtLinkTest, OnlyTheAllowedPeerIsTakenUp) {
    StartServer("127.0.0.1");
    TestClient stranger(server_->port(), "127.0.0.2");
    ASSERT_TRUE(stranger.connected());
    stranger.Send(Command(4099, ""));
    EXPECT_EQ(stranger.ReadAll(), "");  // closed at once, never answered
    auto allowed = Link("127.0.0.1");
    allowed->Send(Command(4099, ""));
    EXPECT_EQ(allowed->Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    EXPECT_EQ(host_.Links(), 1);
    EXPECT_EQ(host_.WaitForRequests(1), std::vector<std::string>{"hang up"});
}

// Until the management system's address is saved, the link serves only this computer.
TEST_F(MgmtLinkTest, WithoutASavedAddressOnlyThisComputerIsTakenUp) {
    const std::string outside = OutsideAddress();
    if (outside.empty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    StartServer("");
    TestClient stranger(server_->port(), nullptr, outside.c_str());
    ASSERT_TRUE(stranger.connected());
    stranger.Send(Command(4099, ""));
    EXPECT_EQ(stranger.ReadAll(), "");  // closed at once, never answered
    auto local = Link("127.0.0.2");
    local->Send(Command(4099, ""));
    EXPECT_EQ(local->Read(8 + kHangUpOk.size() / 2), AnswerBytes(4099, 1, kHangUpOk));
    EXPECT_EQ(host_.Links(), 1);
    EXPECT_EQ(host_.WaitForRequests(1), std::vector<std::string>{"hang up"});
}

// Stopping closes the linked client, and start is refused afterwards.
TEST_F(MgmtLinkTest, StopEndsTheLink) {
    StartServer();
    auto client = Link();
    server_->stop();
    EXPECT_EQ(client->ReadAll(), "");
    EXPECT_EQ(server_->connected, 0);
    EXPECT_FALSE(server_->start());  // started once
}

// With the port taken, start still returns true, but port() stays 0 and nothing listens; a later
// start returns false.
TEST_F(MgmtLinkTest, PortInUseLeavesNoListener) {
    StartServer();
    CTvkServer second(host_, MgmtLinkSettings{server_->port(), 1, ""});
    EXPECT_TRUE(second.start());
    EXPECT_EQ(second.port(), 0);
    EXPECT_FALSE(second.start());
}

}  // namespace
}  // namespace tvk::test

// The server's own behaviour over real sockets: reply bytes, segmenting, credentials, the limits
// that keep it serving under abuse, and start-up errors.
#include "localapi/local_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "unit/localapi/server_fixture.h"

namespace tvk::test {
namespace {

using namespace std::chrono_literals;

class LocalServerTest : public LocalServerFixture {};

TEST_F(LocalServerTest, ReplyBytesExactly) {
    StartServer();
    EXPECT_EQ(
        WithoutDate(Exchange("GET /api/hangup HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: t\r\n\r\n")),
        "HTTP/1.1 200 OK\n"
        "Date: <date>\n"
        "Server: QuellixWebserver (Windows)\n"
        "Connection: close\n"
        "Content-Type: text/html; charset=utf-8\n"
        "Access-Control-Allow-Origin: *\n"
        "Content-Length: 35\n"
        "\n"
        "{\"code\":0, \"msg\":\"挂机成功。\"}\n");
}

TEST_F(LocalServerTest, PeerClosingAtOnceGetsNothing) {
    StartServer();
    TestClient client(server_->Port());
    client.ShutdownWrite();
    EXPECT_EQ(client.ReadAll(), "");
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(LocalServerTest, RequestLineCutOffByCloseRunsNothing) {
    StartServer();
    TestClient client(server_->Port());
    client.Send("GET /api/hangup");
    client.ShutdownWrite();
    EXPECT_EQ(client.ReadAll(), "");
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(LocalServerTest, BodySplitAcrossSegmentsIsReadWhole) {
    StartServer();
    host_.app = true;
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += std::string(i ? "," : "") + "{\"number\":\"1390000000" + std::to_string(i % 10) + "\"}";
    const std::string json = "{\"list\":[" + list + "],\"content\":\"hello\"}";
    const std::string body = "data=" + json;  // no characters that need encoding
    const std::string request =
        "POST /api/sms HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    TestClient client(server_->Port());
    // Four segments with pauses between them, so the server sees them one by one.
    const size_t cut = request.size() / 4;
    for (size_t at = 0; at < request.size(); at += cut) {
        client.Send(std::string_view(request).substr(at, cut));
        std::this_thread::sleep_for(30ms);
    }
    const std::string reply = WithoutDate(client.ReadAll());
    EXPECT_EQ(reply, ExpectedReply("200 OK", R"({"code":0, "msg":"转发短信成功。"})"));
    EXPECT_EQ(host_.Commands(), (std::vector<NetCommand>{{3, json}}));
}

TEST_F(LocalServerTest, RefusedRequestsGetAStatusAndRunNothing) {
    StartServer();
    EXPECT_EQ(WithoutDate(Exchange("POST /api/hangup HTTP/1.1\r\nContent-Length: 70000\r\n\r\nx")),
              ExpectedReply("413 Payload Too Large", ""));
    EXPECT_EQ(WithoutDate(Exchange("POST /api/hangup HTTP/1.1\r\nContent-Length: ten\r\n\r\nx")),
              ExpectedReply("400 Bad Request", ""));
    EXPECT_EQ(WithoutDate(Exchange("GET /api/hangup HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n")),
              ExpectedReply("431 Request Header Fields Too Large", ""));
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(LocalServerTest, SlowClientDoesNotHoldUpOthers) {
    StartServer();
    TestClient slow(server_->Port());
    slow.Send("GET /api/sta");
    EXPECT_EQ(Answer("GET comet HTTP/1.1\r\n\r\n"), R"({"msg":123, "timestamp":8080})");
    slow.Send("tus HTTP/1.1\r\n\r\n");
    EXPECT_EQ(WithoutDate(slow.ReadAll()),
              ExpectedReply("200 OK", "{\n   \"code\" : 0,\n   \"msg\" : \"无消息\",\n   \"type\" : 0\n}\n"));
}

TEST_F(LocalServerTest, SilentClientIsDropped) {
    LocalServerConfig config;
    config.idleTimeout = 200ms;
    StartServer(config);
    TestClient silent(server_->Port());
    EXPECT_EQ(silent.ReadAll(), "");  // closed by the server, no reply
    TestClient halfway(server_->Port());
    halfway.Send("GET /api/hangup HTTP/1.1\r\n");
    EXPECT_EQ(halfway.ReadAll(), "");
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(LocalServerTest, IdleConnectionsCannotLockOutANewClient) {
    LocalServerConfig config;
    config.idleTimeout = std::chrono::minutes(10);  // only making room can serve the new client
    StartServer(config);
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<TestClient>(server_->Port()));
        ASSERT_TRUE(idle.back()->connected()) << i;
        // One byte and nothing more: the connection is taken up and then holds its worker.
        ASSERT_TRUE(idle.back()->Send("G")) << i;
    }
    EXPECT_EQ(Answer("GET /api/hangup HTTP/1.1\r\n\r\n"), R"({"code":0, "msg":"挂机成功。"})");
    EXPECT_EQ(idle.front()->ReadAll(), "");  // the oldest idle connection was closed, unanswered
    EXPECT_EQ(host_.Commands().size(), 1u);
}

// When every slot is taken, a client that is still sending its request is not cut off for a
// newcomer: the newcomer waits in the listen backlog until a slot frees.
TEST_F(LocalServerTest, ClientStillSendingIsNotCutOffForANewcomer) {
    LocalServerConfig config;
    config.maxConnections = 1;
    StartServer(config);
    TestClient sending(server_->Port());
    sending.Send("GET /api/status HTTP/1.1\r\n");
    std::this_thread::sleep_for(100ms);  // taken up: the only slot is busy reading it
    TestClient newcomer(server_->Port());
    newcomer.Send("GET comet HTTP/1.1\r\n\r\n");
    std::this_thread::sleep_for(200ms);
    sending.Send("\r\n");
    EXPECT_EQ(WithoutDate(sending.ReadAll()),
              ExpectedReply("200 OK", "{\n   \"code\" : 0,\n   \"msg\" : \"无消息\",\n   \"type\" : 0\n}\n"));
    EXPECT_EQ(WithoutDate(newcomer.ReadAll()), ExpectedReply("200 OK", R"({"msg":123, "timestamp":8080})"));
}

// A burst of clients, many more than there are slots, all sending their request at once: every
// one is answered.
TEST_F(LocalServerTest, BurstOfClientsBeyondTheSlotsIsServedWhole) {
    LocalServerConfig config;
    config.maxConnections = 4;
    StartServer(config);
    constexpr int kClients = 64;
    std::vector<std::string> replies(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            TestClient client(server_->Port());
            client.Send("GET /api/hangup HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            replies[static_cast<size_t>(i)] = WithoutDate(client.ReadAll());
        });
    }
    for (auto& t : clients)
        t.join();
    int answered = 0;
    for (const std::string& reply : replies)
        answered += reply == ExpectedReply("200 OK", R"({"code":0, "msg":"挂机成功。"})") ? 1 : 0;
    EXPECT_EQ(answered, kClients);
    EXPECT_EQ(host_.Commands().size(), static_cast<size_t>(kClients));
}

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

TEST_F(LocalServerTest, EndlessRequestLineIsRefusedWithoutGrowingMemory) {
    StartServer();
    TestClient client(server_->Port());
    const std::string chunk(64 * 1024, 'a');
    ASSERT_TRUE(client.Send("GET /"));
    const long before = RssKiB();
    long peak = before;
    size_t sent = 0;
    while (sent < 10 * 1024 * 1024 && client.Send(chunk)) {
        sent += chunk.size();
        peak = std::max(peak, RssKiB());
    }
    const std::string reply = client.ReadAll();
    peak = std::max(peak, RssKiB());
    // The server may answer 414 or only close; either way it stopped reading at the cap.
    if (!reply.empty()) {
        EXPECT_EQ(WithoutDate(reply), ExpectedReply("414 URI Too Long", ""));
    }
    EXPECT_LT(sent, 10u * 1024 * 1024) << "the server kept reading";
    EXPECT_LT(peak - before, 4 * 1024) << "RSS grew by " << peak - before << " KiB";
}

TEST_F(LocalServerTest, PortInUseLeavesTheServerStopped) {
    StartServer();
    LocalServerConfig config;
    config.port = server_->Port();
    LocalServer second(host_, notices_, config);
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.Port(), 0);
    EXPECT_EQ(Answer("GET comet HTTP/1.1\r\n\r\n"), R"({"msg":123, "timestamp":8080})");  // the first goes on
}

TEST_F(LocalServerTest, StopEndsWaitingConnections) {
    StartServer();
    TestClient waiting(server_->Port());
    waiting.Send("GET /api/status HTTP/1.1\r\n");
    ASSERT_FALSE(waiting.Readable(100ms));
    server_->Stop();
    EXPECT_EQ(waiting.ReadAll(), "");
    EXPECT_FALSE(server_->Start());  // a server is started once
}

struct ListenCase {
    const char* name;
    bool listenAll;
    bool credentials;
    bool reachableFromOutside;
};

class ListenTable : public LocalServerFixture, public testing::WithParamInterface<ListenCase> {};

TEST_P(ListenTable, OtherComputersReachTheApiOnlyWhenOpenedWithCredentials) {
    const std::string outside = OutsideAddress();
    if (outside.empty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    LocalServerConfig config;
    config.api.listenAll = GetParam().listenAll;
    if (GetParam().credentials) {
        config.api.user = "dialer";
        config.api.passwordHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA";
    }
    StartServer(config);
    TestClient fromOutside(server_->Port(), nullptr, outside.c_str());
    EXPECT_EQ(fromOutside.connected(), GetParam().reachableFromOutside);
    TestClient local(server_->Port());
    EXPECT_TRUE(local.connected());  // loopback is served either way
}

INSTANTIATE_TEST_SUITE_P(Listen, ListenTable,
                         testing::Values(ListenCase{"LocalByDefault", false, true, false},
                                         ListenCase{"OpenWithoutCredentialsStaysLocal", true, false, false},
                                         ListenCase{"OpenWithCredentials", true, true, true}),
                         [](const testing::TestParamInfo<ListenCase>& p) {
                             return std::string(p.param.name);
                         });

// With the API open to other computers, a page may name this computer by one of its addresses.
TEST_F(LocalServerFixture, OpenApiTakesThisComputersAddressAsHost) {
    const std::string outside = OutsideAddress();
    if (outside.empty())
        GTEST_SKIP() << "this machine has no address besides loopback";
    LocalServerConfig config;
    config.api.listenAll = true;
    config.api.user = "dialer";
    config.api.passwordHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA";
    StartServer(config);
    // Refused for the credentials, not for the Host.
    EXPECT_EQ(WithoutDate(Exchange("GET /api/hangup HTTP/1.1\r\nHost: " + outside + ":8080\r\n\r\n")),
              ExpectedReply("401 Unauthorized", "", true));
    EXPECT_EQ(WithoutDate(Exchange("GET /api/hangup HTTP/1.1\r\nHost: 10.255.255.254\r\n\r\n")),
              ExpectedReply("403 Forbidden", ""));
}

// ---- credentials ----

class CredentialsTest : public LocalServerFixture {
  protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        char hash[crypto_pwhash_STRBYTES];
        // The cheapest settings: these tests are about the checks, not the hash strength.
        ASSERT_EQ(
            crypto_pwhash_str(hash, "s3cret:x", 8, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
            0);
        LocalServerConfig config;
        config.api.user = "dialer";
        config.api.passwordHash = hash;
        StartServer(config);
    }
    static std::string Hangup(const std::string& authorization) {
        return "GET /api/hangup HTTP/1.1\r\n" + (authorization.empty() ? "" : authorization + "\r\n") +
               "\r\n";
    }
};

// "dialer:s3cret:x", "dialer:wrong", "other:s3cret:x" in Base64.
constexpr const char* kGood = "Authorization: Basic ZGlhbGVyOnMzY3JldDp4";
constexpr const char* kWrongPassword = "Authorization: Basic ZGlhbGVyOndyb25n";
constexpr const char* kWrongUser = "Authorization: Basic b3RoZXI6czNjcmV0Ong=";

TEST_F(CredentialsTest, MissingOrWrongCredentialsGet401AndRunNothing) {
    const std::string unauthorized = ExpectedReply("401 Unauthorized", "", true);
    for (const std::string auth : {"", kWrongPassword, kWrongUser, "Authorization: Digest x"}) {
        EXPECT_EQ(WithoutDate(Exchange(Hangup(auth))), unauthorized) << auth;
    }
    EXPECT_TRUE(host_.Commands().empty());
}

TEST_F(CredentialsTest, MatchingCredentialsAreServedEachTime) {
    EXPECT_EQ(Answer(Hangup(kGood)), R"({"code":0, "msg":"挂机成功。"})");
    // A remembered success must not let a wrong password in for the same user.
    EXPECT_EQ(WithoutDate(Exchange(Hangup(kWrongPassword))), ExpectedReply("401 Unauthorized", "", true));
    EXPECT_EQ(Answer(Hangup(kGood)), R"({"code":0, "msg":"挂机成功。"})");
    EXPECT_EQ(host_.Commands().size(), 2u);
}

}  // namespace
}  // namespace tvk::test

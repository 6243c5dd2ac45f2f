// The transport of the cloud client against a socket that keeps every request as it came.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>

#include "cloud/cloud_client.h"
#include "cloud/contact_transfer.h"
#include "cloud/request_builders.h"
#include "common/message_loop.h"
#include "support/raw_http_server.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using test::RawHttpServer;

class CloudTransport : public testing::Test {
  protected:
    // Runs before each test. It clears every proxy variable, then places this test's cookie jar
    // inside its own temporary directory.
    void SetUp() override {
        // A proxy from the environment would take these requests elsewhere.
        for (const char* v :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(v);
        // Cookies written by one test's transfers land under that test's dir_ and not in a file
        // that other tests share.
        options_.cookieFile = dir_.file("dialercookie.txt");
    }
    // Every builder given this service aims at server_. The salt is the same default that the
    // requests tests sign with.
    CloudService Service() const { return {server_.base(), std::string(kDefaultCloudSalt)}; }
    // Runs one request with the fixture's options and returns its reply directly. The loop tests
    // below go through CloudClient instead.
    CloudReply Perform(const CloudRequest& r) { return PerformCloudRequest(r, options_); }
    // Keeps the text before the first ':' of each header line, in the order the lines arrived. A
    // line without ':' is kept whole, because find returns npos and substr then takes everything.
    static std::vector<std::string> Names(const test::RawRequest& r) {
        std::vector<std::string> names;
        for (const auto& h : r.headers)
            names.push_back(h.substr(0, h.find(':')));
        return names;
    }

    test::TempDir dir_;
    // Answers with whatever has been queued on it, so each test queues its replies before it
    // performs the request.
    RawHttpServer server_;
    // Each test starts from a fresh copy of these options and may change proxy or replyCap before
    // it calls Perform.
    TransferOptions options_;
};

TEST_F(CloudTransport, FormSetSendsItsHeadersInOrderAndTheBodyAsBuilt) {
    // Queued first, so the request finds an answer waiting.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":{"id":5}})");
    // The hash passed as the password only has to be well formed. The version strings end up in
    // the form body.
    const CloudRequest r = LoginRequest(Service(), "13800138000", md5Hex("pw"), "linux 6.1", "1.3.3", "0.5");
    const CloudReply reply = Perform(r);
    // ASSERT rather than EXPECT, because the following lines read through reply.envelope.
    ASSERT_EQ(reply.outcome, TransferOutcome::kReplied);
    ASSERT_TRUE(reply.envelope);
    EXPECT_EQ(reply.envelope->code, 1);
    EXPECT_EQ(reply.envelope->data["id"].asInt(), 5);

    // Read only after Perform has returned, so the single request is already recorded.
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& got = requests[0];
    EXPECT_EQ(got.requestLine, "POST /api/v1/user HTTP/1.1");
    // The six fixed lines of the form set come first, then the three signed headers taken from the
    // request itself. This ties the sent bytes to the builder's exact text.
    const std::vector<std::string> ours = {
        "Accept: application/json, application/xml, text/json, text/x-json, text/javascript, text/xml",
        "Accept-Language: zh-CN",
        "User-Agent: Tovrilka v1.0",
        "Content-Type: application/x-www-form-urlencoded",
        "Accept-Encoding: gzip, deflate",
        "Connection: Keep-Alive",
        r.cmdHeader,
        r.randomHeader,
        r.signHeader,
    };
    // Host and Content-Length are libcurl's; every other line is ours, in our order.
    std::vector<std::string> rest;
    // rfind(prefix, 0) == 0 is a starts-with test, so only the two lines that libcurl adds are
    // dropped.
    for (const auto& h : got.headers) {
        if (h.rfind("Host:", 0) != 0 && h.rfind("Content-Length:", 0) != 0)
            rest.push_back(h);
    }
    EXPECT_EQ(rest, ours);
    // The length equals the built body's size, so the transport sent the body without any encoding
    // of its own.
    EXPECT_EQ(got.Header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(got.body, r.body);
}

// The JSON set differs from the form set. Here Accept-Encoding comes before Content-Type, and the
// full list, Host and Content-Length included, is checked in place.
TEST_F(CloudTransport, JsonSetIsAnEmptyPostWithItsOwnHeaders) {
    server_.QueueJson(R"({"code":1,"msg":"ok","data":[]})");
    const CloudRequest r = RestoreRequest(Service(), "42", "0.5");
    ASSERT_EQ(Perform(r).outcome, TransferOutcome::kReplied);
    const auto got = server_.Requests().at(0);
    // A restore carries user_id in the query string, and its body stays empty.
    EXPECT_EQ(got.requestLine, "POST /api/v1/contact?user_id=42 HTTP/1.1");
    EXPECT_EQ(Names(got), (std::vector<std::string>{"Host", "Accept", "Accept-Language", "User-Agent",
                                                    "Accept-Encoding", "Content-Type", "Connection", "cmd",
                                                    "random", "sign", "Content-Length"}));
    EXPECT_EQ(got.Header("Accept"), "text/html");
    EXPECT_EQ(got.Header("Content-Type"), "application/json;charset=utf-8");
    // Even an empty POST states its length as zero.
    EXPECT_EQ(got.Header("Content-Length"), "0");
    EXPECT_EQ(got.body, "");
}

TEST_F(CloudTransport, RepliesAreHandedToTheUiThroughTheLoopWithTheRestoredContactsRead) {
    // The name travels with the markers that stand for '&' and '+', and the decode must turn them
    // back.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":[{"id":3,"name":"A<*0*>B<*_*>C","phone":"138"}]})");
    LoopMessageLoop loop;
    loop.runPending();  // this thread is the UI thread
    struct Got {
        CloudReply reply;
        std::vector<CloudContact> contacts;
    };
    // Written only by the handler and read only by the runUntil predicate, both on this thread, so
    // no lock is needed.
    std::vector<Got> got;
    std::thread::id handledOn, decodedOn;
    {
        // Built in an inner scope so it is destroyed before the checks. By then runUntil has
        // already seen the handled reply.
        CloudClient client(loop, "test-cloud");
        const CloudRequest request = RestoreRequest(Service(), "42", "0.5");
        // The template argument is the decode's result type. The builder lambda copies the
        // request, so the worker does not depend on this stack frame.
        client.Send<std::vector<CloudContact>>(
            CloudFlow::kRestore, [request] { return request; }, options_,
            [&](CloudEnvelope& e) {
                decodedOn = std::this_thread::get_id();
                return TakeRestoredContacts(e);
            },
            [&](CloudReply r, std::vector<CloudContact> contacts) {
                handledOn = std::this_thread::get_id();
                got.push_back({std::move(r), std::move(contacts)});
            });
        // Runs loop tasks on this thread until the handler has stored a reply, giving up after ten
        // seconds.
        ASSERT_TRUE(loop.runUntil([&] { return !got.empty(); }, std::chrono::seconds(10)));
    }
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    // The decode ran on a thread other than this one, while the handler ran on this one.
    EXPECT_NE(decodedOn, std::this_thread::get_id());
    ASSERT_EQ(got[0].reply.flow, CloudFlow::kRestore);
    ASSERT_EQ(got[0].contacts.size(), 1u);
    EXPECT_EQ(got[0].contacts[0].name, u"A&B+C");
    EXPECT_EQ(got[0].contacts[0].id, 3);
    // The envelope given to the handler is the same one the decode took data from.
    EXPECT_TRUE(got[0].reply.envelope->data.isNull());  // taken by the decode
}

// The request is built inside the job, not before Send, so a costly builder does not block the UI
// thread.
TEST_F(CloudTransport, BuilderRunsOnTheWorkerAndItsRequestIsSent) {
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    LoopMessageLoop loop;
    loop.runPending();
    std::thread::id builtOn;
    bool replied = false;
    CloudClient client(loop, "test-cloud");
    client.Send(
        CloudFlow::kBackup,
        [&] {
            builtOn = std::this_thread::get_id();
            // An empty book still yields one object, which is why the body checked below begins
            // with an object.
            return BackupRequest(Service(), "42", ContactsJson({}, "42"), "0.5");
        },
        options_, [&](CloudReply r) { replied = r.envelope && r.envelope->code == 1; });
    ASSERT_TRUE(loop.runUntil([&] { return replied; }, std::chrono::seconds(10)));
    EXPECT_NE(builtOn, std::this_thread::get_id());
    // rfind with position 0 checks that the body starts with the user id and the opening of the
    // contacts JSON.
    EXPECT_EQ(server_.Requests().at(0).body.rfind("user_id=42&contacts_json=[   {", 0), 0u);
}

TEST_F(CloudTransport, ProxyTakesTheRequestWhenSet) {
    server_.QueueJson(R"({"code":1,"msg":"via proxy"})");
    // The proxy is the test server itself. A host under .invalid cannot resolve, so the request
    // reaches server_ only through the proxy.
    options_.proxy = "127.0.0.1:" + std::to_string(server_.port());
    const CloudReply reply =
        Perform(CaptchaRequest({"http://cloud.invalid:90/", ""}, "0", "13800138000", "0.5"));
    ASSERT_EQ(reply.outcome, TransferOutcome::kReplied);
    EXPECT_EQ(reply.envelope->msg, "via proxy");
    // Sent through a proxy, the request line carries the absolute URL instead of just the path.
    EXPECT_EQ(server_.Requests().at(0).requestLine, "POST http://cloud.invalid:90/api/v1/captcha HTTP/1.1");
}

TEST_F(CloudTransport, CookiesComeBackFromTheJarWhichOnlyItsOwnerMayRead) {
    // The first queued reply sets a session cookie. The second reply sets none.
    server_.QueueJson(R"({"code":1,"msg":"ok"})", "Set-Cookie: TVKSESSION=abc123; Path=/\r\n");
    server_.QueueJson(R"({"code":1,"msg":"ok"})");
    ASSERT_EQ(Perform(VersionCheckRequest(Service(), "0.5")).outcome, TransferOutcome::kReplied);
    // Called between the two transfers. It must succeed, and it must leave the cookie stored by
    // the first transfer in place.
    ASSERT_TRUE(PrepareCookieFile(options_.cookieFile));
    ASSERT_EQ(Perform(VersionCheckRequest(Service(), "0.6")).outcome, TransferOutcome::kReplied);
    // The first request went out before any cookie had been stored, so it carries no Cookie
    // header.
    EXPECT_EQ(server_.Requests().at(0).Header("Cookie"), "");
    EXPECT_EQ(server_.Requests().at(1).Header("Cookie"), "TVKSESSION=abc123");
    struct stat st {};
    ASSERT_EQ(::stat(options_.cookieFile.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, and 0600 means read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CloudTransport, CookieFileIsMadePrivateEvenWhenItExisted) {
    // Creates the file empty, and the next line opens it to group and others.
    std::ofstream(options_.cookieFile) << "";
    ::chmod(options_.cookieFile.c_str(), 0644);
    // PrepareCookieFile narrows an existing file's mode rather than only setting the mode at
    // creation.
    ASSERT_TRUE(PrepareCookieFile(options_.cookieFile));
    struct stat st {};
    ASSERT_EQ(::stat(options_.cookieFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CloudTransport, CompressedRepliesAreDecodedBeforeTheEnvelopeIsRead) {
    static const char kGzip[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x4a\xce\x4f\x49\x55\xb2\x32\xd4\x51\xca\x2d\x4e\x57"
        "\xb2"
        "\x52\x4a\xaf\x52\xaa\x05\x00\xb1\x07\x40\x3a\x15\x00\x00\x00";
    // sizeof minus one drops the literal's terminating zero. The length constructor keeps embedded
    // zero bytes that a C-string constructor would stop at.
    const std::string body(kGzip, sizeof kGzip - 1);
    // A raw reply, so that Content-Encoding and the compressed length can be stated by hand.
    server_.Queue(
        {RawHttpServer::Action::kReply, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body});
    const CloudReply reply = Perform(VersionCheckRequest(Service(), "0.5"));
    ASSERT_TRUE(reply.envelope);
    EXPECT_EQ(reply.envelope->msg, "gz");
}

TEST_F(CloudTransport, ReplyBeyondTheCapIsRefusedUnread) {
    // The cap is 1000 bytes, and the reply queued next is over 2000 bytes.
    options_.replyCap = 1000;
    server_.QueueJson("{\"code\":1,\"msg\":\"" + std::string(2000, 'x') + "\"}");
    const CloudReply reply = Perform(VersionCheckRequest(Service(), "0.5"));
    // Refused as too large rather than failed, with no envelope read.
    EXPECT_EQ(reply.outcome, TransferOutcome::kTooLarge);
    EXPECT_FALSE(reply.envelope);
}

// Replies a hostile or broken service may send, each within the size cap of the transfer: what
// the request's kind allows of it is read, anything beyond is refused as a failed request before
// it can take the memory (a 16 MiB version check reply of "[0,0,...]" once took 814 MB).
struct HostileCase {
    // Becomes the test's name through the lambda at the end of the instantiation, so it must stay
    // a valid test name.
    const char* name;
    // Selects which builder HostileReplies uses, and with it which reading limits apply.
    CloudFlow flow;
    std::string reply;
    TransferOutcome outcome;
};

// Joins the given number of copies of a piece with the separator. For example, Repeated("0", 3)
// gives "0,0,0", and a count of 0 gives "".
std::string Repeated(const std::string& piece, size_t times, const std::string& separator = ",") {
    std::string out;
    // Reserves one separator more than is used, which only over-allocates slightly.
    out.reserve((piece.size() + separator.size()) * times);
    for (size_t i = 0; i < times; ++i) {
        // Puts a separator before every piece except the first.
        if (i)
            out += separator;
        out += piece;
    }
    return out;
}

// Wraps a data text in a success envelope with code 1, so only the data decides the outcome.
std::string Envelope(const std::string& data) {
    return R"({"code":1,"msg":"ok","data":)" + data + "}";
}

// Reuses the transport fixture, so each case gets its own server, temporary directory and options.
class HostileReplies : public CloudTransport, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileReplies, AreReadWithinTheirKindsLimitsOrRefused) {
    const HostileCase& c = GetParam();
    server_.QueueJson(c.reply);
    const CloudService s = Service();
    // Any flow other than restore or login falls through to a version check.
    const CloudRequest request = c.flow == CloudFlow::kRestore ? RestoreRequest(s, "42", "0.5")
                                 : c.flow == CloudFlow::kLogin
                                     ? LoginRequest(s, "13800138000", "h", "t", "a", "0.5")
                                     : VersionCheckRequest(s, "0.5");
    const CloudReply reply = Perform(request);
    EXPECT_EQ(reply.outcome, c.outcome);
    // An envelope comes back exactly when the outcome is kReplied, and never alongside a refusal.
    EXPECT_EQ(reply.envelope.has_value(), c.outcome == TransferOutcome::kReplied);
}

// Each kind pairs refused cases with one it reads. Login reads 10 levels of nesting but not 20. A
// restore reads a 60 KiB remark but not a 100 KiB name. The final lambda names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cloud, HostileReplies,
    testing::Values(
        // A version check needs a few KiB.
        HostileCase{"VersionCheckOfAMegabyteOfZeros", CloudFlow::kVersionCheck,
                    Envelope("[" + Repeated("0", 512 * 1024) + "]"), TransferOutcome::kTooLarge},
        HostileCase{"VersionCheckWithAPadded100KiBMessage", CloudFlow::kVersionCheck,
                    R"({"code":1,"msg":")" + std::string(100 * 1024, 'x') + R"(","data":null})",
                    TransferOutcome::kTooLarge},
        HostileCase{"VersionCheckAsPublished", CloudFlow::kVersionCheck,
                    Envelope(R"({"version":"1.3.4","download_url":"http://d/x.deb"})"),
                    TransferOutcome::kReplied},
        // Nesting: deeper than any reply of the service goes, far below what the stack takes.
        HostileCase{"LoginNested20Deep", CloudFlow::kLogin,
                    Envelope(std::string(20, '[') + "1" + std::string(20, ']')), TransferOutcome::kTooLarge},
        HostileCase{"LoginNested10Deep", CloudFlow::kLogin,
                    Envelope(std::string(10, '[') + "1" + std::string(10, ']')), TransferOutcome::kReplied},
        // Many small values in a reply that is small in bytes.
        HostileCase{"LoginWithFiveThousandValues", CloudFlow::kLogin,
                    Envelope("[" + Repeated("0", 5000) + "]"), TransferOutcome::kTooLarge},
        HostileCase{"LoginAsTheServiceAnswers", CloudFlow::kLogin,
                    Envelope(R"({"id":5,"phone":"13800138000","email":"","nick_name":"张三"})"),
                    TransferOutcome::kReplied},
        // A restore brings at most 200,000 contacts, however small each is.
        HostileCase{"RestoreOf200001EmptyContacts", CloudFlow::kRestore,
                    Envelope("[" + Repeated("{}", 200001) + "]"), TransferOutcome::kTooLarge},
        HostileCase{"RestoreOf200001Zeros", CloudFlow::kRestore, Envelope("[" + Repeated("0", 200001) + "]"),
                    TransferOutcome::kTooLarge},
        HostileCase{"RestoreOf1000Contacts", CloudFlow::kRestore,
                    Envelope("[" + Repeated(R"({"id":1,"name":"A","phone":"138"})", 1000) + "]"),
                    TransferOutcome::kReplied},
        // One text may take 64 KiB of the reply, not the whole of it (a 60 MiB name would be
        // kept three times over on its way into the book).
        HostileCase{"RestoreWithANameOf100KiB", CloudFlow::kRestore,
                    Envelope(R"([{"id":1,"name":")" + std::string(100 * 1024, 'x') + R"("}])"),
                    TransferOutcome::kTooLarge},
        HostileCase{"RestoreWithAMessageOf100KiB", CloudFlow::kRestore,
                    R"({"code":0,"msg":")" + std::string(100 * 1024, 'x') + R"(","data":null})",
                    TransferOutcome::kTooLarge},
        HostileCase{"RestoreWithARemarkOf60KiB", CloudFlow::kRestore,
                    Envelope(R"([{"id":1,"remark":")" + std::string(60 * 1024, 'x') + R"("}])"),
                    TransferOutcome::kReplied},
        HostileCase{"RestoreWithDeeplyNestedMembers", CloudFlow::kRestore,
                    Envelope(R"([{"id":1,"extra":)" + std::string(100, '[') + std::string(100, ']') + "}]"),
                    TransferOutcome::kTooLarge}),
    [](const testing::TestParamInfo<HostileCase>& p) { return p.param.name; });

// Memory that runs out on the worker (here: in the decode) makes a failed request that comes
// back to the UI thread like any other, never an exception that ends the worker's job unseen.
TEST_F(CloudTransport, RunningOutOfMemoryOnTheWorkerIsAFailedRequest) {
    // The reply itself is valid, so only the throwing decode can make this request fail.
    server_.QueueJson(R"({"code":1,"msg":"ok","data":[{"id":3,"name":"A"}]})");
    LoopMessageLoop loop;
    loop.runPending();
    std::optional<CloudReply> got;
    CloudClient client(loop, "test-cloud");
    const CloudRequest request = RestoreRequest(Service(), "42", "0.5");
    client.Send<std::vector<CloudContact>>(
        CloudFlow::kRestore, [request] { return request; }, options_,
        [](CloudEnvelope&) -> std::vector<CloudContact> { throw std::bad_alloc(); },
        [&](CloudReply r, std::vector<CloudContact>) { got = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(got->flow, CloudFlow::kRestore);
    EXPECT_EQ(got->outcome, TransferOutcome::kFailed);
    EXPECT_FALSE(got->envelope);
    // A failed job is no longer counted once its reply has been delivered.
    EXPECT_EQ(client.InFlight(), 0u);

    // The same when building the request runs out (a large backup's JSON): the reply still names
    // the flow it belongs to.
    got.reset();
    client.Send(
        CloudFlow::kBackup, []() -> CloudRequest { throw std::bad_alloc(); }, options_,
        [&](CloudReply r) { got = std::move(r); });
    ASSERT_TRUE(loop.runUntil([&] { return got.has_value(); }, std::chrono::seconds(10)));
    EXPECT_EQ(got->flow, CloudFlow::kBackup);
    EXPECT_EQ(got->outcome, TransferOutcome::kFailed);
    // Still one request, so the server has seen only the restore.
    EXPECT_EQ(server_.Requests().size(), 1u);  // nothing was sent for it
}

TEST_F(CloudTransport, FailuresAreToldApart) {
    // Refused: nobody listens on the port any more.
    int closedPort;
    {
        // Exists only to take a free port. Once its scope ends, nothing is listening there.
        RawHttpServer gone;
        closedPort = gone.port();
    }
    const CloudReply refused = Perform(
        CaptchaRequest({"http://127.0.0.1:" + std::to_string(closedPort) + "/", ""}, "0", "1", "0.5"));
    EXPECT_EQ(refused.outcome, TransferOutcome::kCannotConnect);
    // 7 is libcurl's code for a failed connect, kept alongside the outcome.
    EXPECT_EQ(refused.transferCode, 7);

    // Closed without a word.
    server_.Queue({RawHttpServer::Action::kClose, {}});
    // The server accepts the request and then closes without a reply, which yields kFailed and not
    // kCannotConnect.
    const CloudReply closed = Perform(VersionCheckRequest(Service(), "0.5"));
    EXPECT_EQ(closed.outcome, TransferOutcome::kFailed);
    EXPECT_FALSE(closed.envelope);

    // An unknown header set is not sent at all.
    CloudRequest odd = VersionCheckRequest(Service(), "0.5");
    // Neither kCloudForm nor kCloudJson, so there is no header set to send with.
    odd.encoding = 3;
    EXPECT_EQ(Perform(odd).outcome, TransferOutcome::kFailed);
    // The count stays at one, the closed request, so the odd request never reached the server.
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(CloudTransport, OnlyHttpAndHttpsAreSpoken) {
    std::ofstream(dir_.file("secret.txt")) << "{\"code\":1,\"msg\":\"local file\"}";
    const CloudReply reply = Perform(VersionCheckRequest({"file://" + dir_.pathText() + "/", ""}, "0.5"));
    EXPECT_NE(reply.outcome, TransferOutcome::kReplied);
    EXPECT_FALSE(reply.envelope);
}

TEST_F(CloudTransport, DestroyingTheClientStopsATransferInFlightAndDropsItsResult) {
    // The server takes the request and never answers, which keeps the transfer in flight.
    server_.Queue({RawHttpServer::Action::kSilent, {}});
    LoopMessageLoop loop;
    loop.runPending();
    bool handled = false;
    {
        CloudClient client(loop, "test-cloud");
        client.Send(VersionCheckRequest(Service(), "0.5"), options_, [&](CloudReply) { handled = true; });
        // Waits until the request has reached the server, so the in-flight count is not checked
        // too early.
        ASSERT_TRUE(server_.WaitRequests(1));
        EXPECT_EQ(client.InFlight(), 1u);
    }
    // Runs any task the job might still have posted. The handler staying false shows that no
    // result was delivered after destruction.
    loop.runPending();
    EXPECT_FALSE(handled);
}

}  // namespace
}  // namespace tvk

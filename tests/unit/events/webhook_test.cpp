// Webhooks: the Standard Webhooks signature, the endpoints' settings, and the outbox against a
// real HTTP receiver: order, retries, 410, redirects, silence, huge replies, giving up, and a
// redelivery by hand.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <thread>

#include "common/file_config.h"
#include "events/event_log.h"
#include "events/webhook_outbox.h"
#include "events/webhook_signature.h"
#include "support/db_fixture.h"
#include "support/raw_http_server.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;
using test::RawHttpServer;

// The expected string is a fixed known answer: the key, message id, Unix timestamp and body
// together must reproduce it byte for byte, so any change to how the signed content is joined or
// encoded fails here first.
TEST(WebhookSignature, MatchesTheStandardWebhooksExample) {
    const auto key = WebhookKey("whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw");
    // WebhookKey gives an empty result for a refused secret, so it is checked before the
    // dereference below.
    ASSERT_TRUE(key);
    EXPECT_EQ(WebhookSignature(*key, "msg_p5jXN8AQM9LWM0D4loKWxJek", 1614265330, R"({"test": 2432232314})"),
              "v1,g0hM9SsE+OTPJTGt/tmIKtSyZlE3uFJELVlNIOLJ1OE=");
}

// As the refused cases show, an accepted secret needs the whsec_ prefix and a nonempty remainder
// whose length is a multiple of four, with '=' only at the end and only base64 characters.
TEST(WebhookSignature, SecretsAreWhsecAndBase64OrRefused) {
    const std::pair<const char*, bool> cases[] = {
        {"whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw", true},
        {"whsec_YWJj", true},                         // "abc"
        {"whsec_YWI=", true},                         // "ab"
        {"MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw", false},  // no prefix
        {"whsec_", false},
        {"whsec_YW=j", false},  // padding inside
        {"whsec_YWJ", false},   // not a multiple of four
        {"whsec_YW*j", false},
    };
    // The secret is streamed on failure so the failing case is named in the output.
    for (const auto& [secret, ok] : cases)
        EXPECT_EQ(WebhookKey(secret).has_value(), ok) << secret;
}

// Of four sections, the one with an ftp url and the one whose secret lacks the prefix are dropped
// and reported; the other two load in section order.
TEST(WebhookSettings, EndpointsFromTheIniAndWhatIsWrongWithoutTheSecret) {
    test::TempDir dir;
    CFileConfig ini;
    ini.SetIniPath(dir.file("t.ini"));
    ASSERT_TRUE(ini.EnsureIniFile());
    ini.SetValue(u"webhooks", u"url", u"http://127.0.0.1:9/hook");
    ini.SetValue(u"webhooks", u"secret", u"whsec_YWJj");
    ini.SetValue(u"webhooks", u"events", u"call.*");
    ini.SetValue(u"webhooks2", u"url", u"ftp://x/");
    ini.SetValue(u"webhooks2", u"secret", u"whsec_YWJj");
    ini.SetValue(u"webhooks3", u"url", u"https://crm.example/hook");
    ini.SetValue(u"webhooks3", u"secret", u"plain-secret-text");
    ini.SetValue(u"webhooks4", u"url", u"https://other.example/hook");
    ini.SetValue(u"webhooks4", u"secret", u"whsec_YWI=");
    std::vector<std::string> problems;
    // The problems vector receives one message for each section that was dropped.
    const auto endpoints = LoadWebhookEndpoints(ini, &problems);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0].url, "http://127.0.0.1:9/hook");
    // The key field holds the decoded bytes of the secret, not the whsec_ text.
    EXPECT_EQ(endpoints[0].key, "abc");
    EXPECT_EQ(endpoints[0].events, "call.*");
    // The second endpoint is webhooks4, so the two bad sections were passed over rather than
    // ending the load.
    EXPECT_EQ(endpoints[1].section, "webhooks4");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("[webhooks2] url"), std::string::npos);
    EXPECT_NE(problems[1].find("[webhooks3] secret"), std::string::npos);
    // The report names the section and the setting but must not repeat the secret itself.
    EXPECT_EQ(problems[1].find("plain-secret-text"), std::string::npos);
}

// With 5 s as the second argument, one failure waits 5 s and later counts follow the listed steps
// up to 8 h at nine failures; the case of 40 shows the delay never grows past that.
TEST(WebhookOutbox, RetryDelaysGrowThenStayAtEightHours) {
    const std::pair<int, std::chrono::milliseconds> cases[] = {
        {1, 5s}, {2, 30s}, {3, 2min}, {4, 10min}, {5, 30min}, {6, 1h}, {7, 2h}, {8, 4h}, {9, 8h}, {40, 8h}};
    for (const auto& [failures, delay] : cases)
        EXPECT_EQ(WebhookOutbox::RetryDelay(failures, 5s), delay) << failures;
}

// Each test gets its database from DbTest, and each receiver is a RawHttpServer that plays back
// queued answers in order, one per request.
class OutboxTest : public test::DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // Both the event table and the webhook tables must exist before Endpoint inserts rows or
        // an outbox reads them.
        ASSERT_TRUE(log_.EnsureTable());
        ASSERT_TRUE(WebhookTables(db_.UserDb()).EnsureTables());
    }
    // Points the endpoint at the receiver on loopback and stores its row with cursor 0; tests that
    // pass no events expect every event type to be delivered.
    WebhookEndpoint Endpoint(const RawHttpServer& server, std::string events = "") {
        WebhookEndpoint e;
        e.section = "webhooks";
        e.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hook";
        // These are raw key bytes, passed straight to WebhookSignature in Verified, not a whsec_
        // secret.
        e.key = "0123456789abcdef";
        e.events = std::move(events);
        // Known from the first event on, so the test sees every event delivered.
        Statement add =
            db_.UserDb().Prepare("insert into table_webhook_endpoint(url, cursor) values(:url, 0)");
        add.Bind(":url", U16(e.url)).Run();
        return e;
    }
    // Appends an event with a fixed body holding the number Verified checks and returns its id;
    // the evt_1 expectations rely on the first event in a test getting id 1.
    int64_t Add(const char* type) {
        return log_.Append(type, "A", "c1", R"({"number":"62345678"})", std::time(nullptr));
    }
    // Content-Length: 0 with Connection: close gives the outbox a complete reply, so the attempt
    // ends at once.
    static std::string Ok() { return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"; }
    // The extra text is placed as raw header lines, each ending in CRLF, before the blank line
    // that closes the header.
    static std::string Status(const std::string& status, const std::string& extra = "") {
        return "HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n" + extra + "\r\n";
    }
    // The webhook ids of the requests, checking each signature as a receiver would.
    static std::vector<std::string> Verified(const RawHttpServer& server, const std::string& key) {
        std::vector<std::string> ids;
        for (const test::RawRequest& r : server.Requests()) {
            const std::string id = r.Header("webhook-id");
            const std::string timestamp = r.Header("webhook-timestamp");
            // The signature is recomputed from the received id, timestamp and body with the shared
            // key, so a change to any of them fails here.
            EXPECT_EQ(r.Header("webhook-signature"),
                      WebhookSignature(key, id, std::stoll(timestamp), r.body));
            EXPECT_EQ(r.requestLine, "POST /hook HTTP/1.1");
            Json::Value body;
            EXPECT_TRUE(Json::Reader().parse(r.body, body));
            // The webhook-id must be evt_ followed by the event id in the JSON body, which ties
            // each request to its row in the event log.
            EXPECT_EQ("evt_" + std::to_string(body["id"].asInt64()), id);
            EXPECT_EQ(body["data"]["number"].asString(), "62345678");
            ids.push_back(id);
        }
        return ids;
    }
    std::string Column(const std::string& sql) { return Scalar(sql); }
    // Waits (up to 10 s) until `sql` gives `expected`: the outbox writes on its own thread.
    bool WaitFor(const std::string& sql, const std::string& expected) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        // Polls every 10 ms; the check after the loop decides the result, so a value reached just
        // at the deadline still counts.
        while (Scalar(sql) != expected && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return Scalar(sql) == expected;
    }

    // Built from db_ of the base fixture, which exists before this member is initialized.
    EventLog log_{db_.UserDb()};
    // These are short durations for quick tests; individual tests copy them and override timeout
    // or giveUpAfter.
    WebhookOutboxOptions fast_{50ms, std::chrono::seconds(3600), 2000ms};
};

// The endpoint takes only call.*, so sms.sent (event 2) is never sent; events 1 and 2 exist before
// Start and are found from the stored cursor, while Notify wakes the outbox for event 3.
TEST_F(OutboxTest, DeliversInOrderRetriesAFailureFirstAndLogsEveryAttempt) {
    RawHttpServer receiver;
    receiver.Queue({RawHttpServer::Action::kReply, Status("500 Internal Server Error")});
    receiver.Queue({RawHttpServer::Action::kReply, Ok()});
    receiver.Queue({RawHttpServer::Action::kReply, Ok()});
    const WebhookEndpoint endpoint = Endpoint(receiver, "call.*");
    WebhookOutbox outbox(path_, {endpoint}, fast_);
    Add("call.ringing");
    Add("sms.sent");  // not wanted by this endpoint
    outbox.Start();
    outbox.Notify(Add("call.ended"));
    ASSERT_TRUE(receiver.WaitRequests(3));
    // A request arriving does not mean its attempt row is written yet, so the log count is awaited
    // too.
    ASSERT_TRUE(WaitFor("select count(*) from table_webhook_log", "3"));
    // The 500 on evt_1 is retried and delivered before evt_3 is sent, so a failed event holds back
    // the later ones of its endpoint.
    EXPECT_EQ(Verified(receiver, endpoint.key), (std::vector<std::string>{"evt_1", "evt_1", "evt_3"}));
    outbox.Stop();
    // Cursor 3 counts event 2 as handled though it was filtered out, and the failure count is back
    // to 0 after the success.
    EXPECT_EQ(Column("select cursor || ':' || failures from table_webhook_endpoint"), "3:0");
    // Attempts are numbered per event: event 1 has attempts 1 and 2, event 3 only attempt 1.
    EXPECT_EQ(Column("select group_concat(event_id || '/' || attempt || '/' || status, ',') from"
                     " (select * from table_webhook_log order by id)"),
              "1/1/500,1/2/200,3/1/200");
}

TEST_F(OutboxTest, BadReceiversAreAttemptsThatFailNeverFollowedOrBufferedWithoutBound) {
    struct Case {
        const char* what;
        RawHttpServer::Answer answer;
        const char* error;
        int status;
    };
    RawHttpServer elsewhere;
    // A 4 MB body behind a 200: the case expects the attempt to be logged as status 200, a
    // delivery.
    const std::string huge = "HTTP/1.1 200 OK\r\nContent-Length: 4000000\r\n\r\n" + std::string(4000000, 'x');
    const Case cases[] = {
        {"redirect",
         {RawHttpServer::Action::kReply,
          Status("302 Found", "Location: http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/\r\n")},
         "redirect not followed",
         302},
        {"silent", {RawHttpServer::Action::kSilent, {}}, "Timeout", 0},
        {"closes", {RawHttpServer::Action::kClose, {}}, "", 0},
        {"huge reply", {RawHttpServer::Action::kReply, huge}, "", 200},
        {"slow but within the time-out", {RawHttpServer::Action::kReply, Ok(), 150ms}, "", 200},
    };
    // Each case uses its own receiver, one bad answer then a 200, and a 300 ms timeout, so a slow
    // reply of 150 ms still arrives in time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawHttpServer receiver;
        receiver.Queue(c.answer);
        receiver.Queue({RawHttpServer::Action::kReply, Ok()});
        const WebhookEndpoint endpoint = Endpoint(receiver);
        WebhookOutboxOptions options = fast_;
        options.timeout = 300ms;
        WebhookOutbox outbox(path_, {endpoint}, options);
        outbox.Start();
        outbox.Notify(Add("call.ringing"));
        // A failure is retried; a huge reply with its 200 counts as delivered.
        ASSERT_TRUE(receiver.WaitRequests(c.status == 200 ? 1 : 2));
        // The url is put into the SQL text directly; loopback urls built by Endpoint contain no
        // quote.
        ASSERT_TRUE(
            WaitFor("select count(*) > 0 from table_webhook_log where url='" + endpoint.url + "'", "1"));
        outbox.Stop();
        Statement first = db_.UserDb().Prepare(
            "select status, error from table_webhook_log where url=:url order by id limit 1");
        first.Bind(":url", U16(endpoint.url));
        ASSERT_TRUE(first.Step());
        EXPECT_EQ(first.Int(0), c.status);
        EXPECT_NE(U8(first.Text(1)).find(c.error), std::string::npos) << U8(first.Text(1));
        if (c.status != 200) {
            EXPECT_FALSE(U8(first.Text(1)).empty());
        }
    }
    // No request reached the Location of the 302, so the redirect was never followed.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

// The silent receiver keeps the first request open for as long as the 60 s timeout allows.
TEST_F(OutboxTest, AReceiverThatNeverAnswersHoldsUpOnlyItsOwnEvents) {
    RawHttpServer silent;
    silent.Queue({RawHttpServer::Action::kSilent, {}});
    RawHttpServer other;
    other.Queue({RawHttpServer::Action::kReply, Ok()});
    other.Queue({RawHttpServer::Action::kReply, Ok()});
    WebhookOutboxOptions options = fast_;
    options.timeout = 60s;  // longer than any wait below: the silent one is still waited for
    WebhookOutbox outbox(path_, {Endpoint(silent), Endpoint(other)}, options);
    outbox.Start();
    outbox.Notify(Add("call.ringing"));
    // The second event is only added once the silent request is open, so it cannot have been sent
    // before the blocking began.
    ASSERT_TRUE(silent.WaitRequests(1));
    outbox.Notify(Add("call.ended"));
    // Both events reach the other receiver while the first attempt to the silent one is open.
    ASSERT_TRUE(other.WaitRequests(2));
    // The silent endpoint still has one request: its second event waits behind the open first one.
    EXPECT_EQ(silent.Requests().size(), 1u);
    outbox.Stop();  // ends the open attempt at once; it does not count as a failure
    // No log row exists for the silent endpoint, as Stop ended the attempt before it had a result.
    EXPECT_EQ(Column("select count(*) from table_webhook_log where url like '%:" +
                     std::to_string(silent.port()) + "/%'"),
              "0");
}

// One endpoint answers 410; the other fails once with 503 and then accepts, while giveUpAfter is 0
// s.
TEST_F(OutboxTest, GoneSwitchesTheEndpointOffAndAnEventFailingTooLongIsGivenUp) {
    RawHttpServer gone;
    gone.Queue({RawHttpServer::Action::kReply, Status("410 Gone")});
    RawHttpServer failing;
    failing.Queue({RawHttpServer::Action::kReply, Status("503 Service Unavailable")});
    failing.Queue({RawHttpServer::Action::kReply, Ok()});
    failing.Queue({RawHttpServer::Action::kReply, Ok()});
    WebhookOutboxOptions options = fast_;
    options.giveUpAfter = 0s;  // the first failure is already too long
    WebhookOutbox outbox(path_, {Endpoint(gone), Endpoint(failing)}, options);
    // Event 1 exists before Start; event 2 is added through Notify.
    Add("call.ringing");
    outbox.Start();
    outbox.Notify(Add("call.ended"));
    ASSERT_TRUE(failing.WaitRequests(2));
    ASSERT_TRUE(gone.WaitRequests(1));
    outbox.Notify(Add("sms.sent"));
    ASSERT_TRUE(failing.WaitRequests(3, 5));
    // Only one row for event 3: the disabled endpoint is not tried again.
    ASSERT_TRUE(WaitFor("select count(*) from table_webhook_log where event_id=3", "1"));
    outbox.Stop();
    EXPECT_EQ(gone.Requests().size(), 1u);  // off after its 410
    // The 410 leaves the endpoint disabled in its row.
    EXPECT_EQ(Column("select enabled from table_webhook_endpoint where url like '%:" +
                     std::to_string(gone.port()) + "/%'"),
              "0");
    std::vector<std::string> ids;
    for (const auto& r : failing.Requests())
        ids.push_back(r.Header("webhook-id"));
    // The second request to the failing receiver is evt_2, not a retry of evt_1, because the first
    // failure already ran past giveUpAfter.
    EXPECT_EQ(ids, (std::vector<std::string>{"evt_1", "evt_2", "evt_3"}));  // evt_1 given up, not retried
    // Exactly one attempt is logged with an error starting 'given up', the one for evt_1.
    EXPECT_EQ(Column("select count(*) from table_webhook_log where error like 'given up%'"), "1");
}

// Redeliver is static and uses the database and endpoints directly, without Start; it returns true
// on the 200 and false on the 500, and writes a readable result into out.
TEST_F(OutboxTest, RedeliveryByHandSendsTheEventAgainAndSaysWhetherItArrived) {
    RawHttpServer receiver;
    receiver.Queue({RawHttpServer::Action::kReply, Ok()});
    receiver.Queue({RawHttpServer::Action::kReply, Status("500 Internal Server Error")});
    const WebhookEndpoint endpoint = Endpoint(receiver);
    const int64_t id = Add("call.ended");
    std::string out;
    EXPECT_TRUE(WebhookOutbox::Redeliver(db_.UserDb(), {endpoint}, id, out));
    EXPECT_NE(out.find("delivered (HTTP 200)"), std::string::npos) << out;
    out.clear();
    EXPECT_FALSE(WebhookOutbox::Redeliver(db_.UserDb(), {endpoint}, id, out));
    EXPECT_NE(out.find("failed (HTTP 500)"), std::string::npos) << out;
    out.clear();
    // An id with no event returns false, says so, and sends nothing, as the two requests checked
    // next show.
    EXPECT_FALSE(WebhookOutbox::Redeliver(db_.UserDb(), {endpoint}, id + 5, out));
    EXPECT_NE(out.find("No event"), std::string::npos);
    EXPECT_EQ(Verified(receiver, endpoint.key), (std::vector<std::string>{"evt_1", "evt_1"}));
    // Log returns up to the given count of rows, newest first; the unknown id added none.
    const std::vector<DeliveryRecord> log = WebhookTables(db_.UserDb()).Log(10);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].status, 500);  // newest first
    // A delivery by hand is recorded as attempt 0, unlike outbox attempts, which start at 1.
    EXPECT_EQ(log[0].attempt, 0);
}

}  // namespace
}  // namespace tvk

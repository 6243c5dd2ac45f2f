// The live event stream over real sockets: the reply head, events in order with their ids, the
// type filter, replay after an id, the reset when that id was trimmed, keep-alive comments, the
// streams' own bound, access checks, and the client that never reads.
#include "localapi/event_streams.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localapi/local_server.h"
#include "unit/localapi/server_fixture.h"

namespace tvk::test {
namespace {

using namespace std::chrono_literals;

// An event log in memory; ids only grow, Trim drops the oldest.
class FakeFeed final : public EventFeed {
  public:
    StreamBatch After(int64_t after, int limit) override {
        std::lock_guard lock(mutex_);
        StreamBatch b;
        for (const StreamEvent& e : events_) {
            if (e.id > after && static_cast<int>(b.events.size()) < limit)
                b.events.push_back(e);
        }
        b.oldestKept = events_.empty() ? 0 : events_.front().id;
        b.lastId = next_ - 1;
        return b;
    }
    int64_t Add(const std::string& type, std::string data = "{}") {
        std::lock_guard lock(mutex_);
        events_.push_back({next_, type, std::move(data)});
        return next_++;
    }
    void TrimTo(int64_t oldest) {
        std::lock_guard lock(mutex_);
        while (!events_.empty() && events_.front().id < oldest)
            events_.erase(events_.begin());
    }
    int64_t Last() {
        std::lock_guard lock(mutex_);
        return next_ - 1;
    }

  private:
    std::mutex mutex_;
    std::vector<StreamEvent> events_;
    int64_t next_ = 1;
};

class EventStreamsTest : public LocalServerFixture {
  protected:
    void Start(EventStreamsConfig streams = {}, LocalServerConfig config = {}) {
        streams_ = std::make_unique<EventStreams>(feed_, streams);
        streams_->Notify(feed_.Last());
        ASSERT_TRUE(streams_->Start());
        config.streams = streams_.get();
        StartServer(std::move(config));
    }
    void TearDown() override {
        server_.reset();
        streams_.reset();
    }
    void Add(const std::string& type, std::string data = "{}") {
        streams_->Notify(feed_.Add(type, std::move(data)));
    }
    std::unique_ptr<TestClient> Open(const std::string& target, const std::string& headers = "") {
        auto c = std::make_unique<TestClient>(server_->Port());
        c->Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n");
        return c;
    }
    // What arrives until `until` is in it (or 5 s pass).
    static std::string ReadUntil(TestClient& c, const std::string& until, std::string got = {}) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        char buf[4096];
        while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
            if (!c.Readable(100ms))
                continue;
            const ssize_t n = ::recv(c.fd(), buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // The "event: ... id: ..." pairs of a stream's text, as "type#id".
    static std::vector<std::string> Events(const std::string& text) {
        std::vector<std::string> out;
        size_t at = 0;
        while ((at = text.find("\n\n", at)) != std::string::npos) {
            at += 2;
            size_t end = text.find("\n\n", at);
            if (end == std::string::npos)
                break;
            const std::string block = text.substr(at, end - at);
            std::string id, type;
            size_t line = 0;
            while (line < block.size()) {
                size_t nl = block.find('\n', line);
                if (nl == std::string::npos)
                    nl = block.size();
                const std::string l = block.substr(line, nl - line);
                if (l.rfind("id: ", 0) == 0)
                    id = l.substr(4);
                if (l.rfind("event: ", 0) == 0)
                    type = l.substr(7);
                line = nl + 1;
            }
            if (!type.empty())
                out.push_back(type + "#" + id);
        }
        return out;
    }
    static std::string Body(const std::string& text) {
        const size_t head = text.find("\r\n\r\n");
        return head == std::string::npos ? std::string() : text.substr(head + 2);
    }
    bool CountIs(size_t n) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (streams_->Count() != n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return streams_->Count() == n;
    }

    FakeFeed feed_;
    std::unique_ptr<EventStreams> streams_;
};

TEST(EventTypeFilter, PatternsAndExactTypes) {
    struct Case {
        const char* filter;
        const char* type;
        bool passes;
    };
    const Case cases[] = {
        {"", "call.ringing", true},
        {"call.*", "call.ended", true},
        {"call.*", "calllist.marked", false},
        {"call.*,sms.sent", "sms.sent", true},
        {"call.*, sms.sent", "sms.sent", true},
        {"sms.sent", "sms.sentx", false},
        {"*", "box.connected", true},
        {"note.due", "call.ringing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventTypeFilter(c.filter).Passes(c.type), c.passes) << c.filter << " / " << c.type;
}

TEST_F(EventStreamsTest, LiveEventsComeInOrderWithTheirIdsAfterTheHead) {
    Start();
    Add("box.connected");  // before the client came: not sent
    auto c = Open("/api/events");
    std::string got = ReadUntil(*c, "retry: 2000\n\n");
    ASSERT_TRUE(CountIs(1));
    EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("Content-Type: text/event-stream; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(got.find("Cache-Control: no-cache\r\n"), std::string::npos);
    Add("call.ringing", R"({"number":"62345678"})");
    Add("call.ended");
    got = ReadUntil(*c, "event: call.ended", got);
    EXPECT_EQ(Events(Body(got)), (std::vector<std::string>{"call.ringing#2", "call.ended#3"}));
    EXPECT_NE(got.find("id: 2\nevent: call.ringing\ndata: {\"number\":\"62345678\"}\n\n"), std::string::npos)
        << got;
}

TEST_F(EventStreamsTest, ReplayAfterAnIdFilteredByType) {
    Start();
    for (const char* t : {"call.ringing", "sms.sent", "call.ended", "note.due"})
        Add(t);
    struct Case {
        const char* what;
        std::string target, headers;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Last-Event-ID",
         "/api/events",
         "Last-Event-ID: 1\r\n",
         {"sms.sent#2", "call.ended#3", "note.due#4", "box.connected#5"}},
        {"?after=", "/api/events?after=2", "", {"call.ended#3", "note.due#4", "box.connected#5"}},
        {"with a filter",
         "/api/events?after=0&types=call.*,box.connected",
         "",
         {"call.ringing#1", "call.ended#3", "box.connected#5"}},
    };
    Add("box.connected");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = Open(k.target, k.headers);
        const std::string got = ReadUntil(*c, "event: box.connected");
        EXPECT_EQ(Events(Body(got)), k.expected);
    }
}

TEST_F(EventStreamsTest, AnIdThatWasTrimmedGetsAResetFirstThenWhatIsKept) {
    Start();
    for (int i = 0; i < 5; ++i)
        Add("call.ringing");
    feed_.TrimTo(4);
    auto stale = Open("/api/events", "Last-Event-ID: 2\r\n");
    const std::string got = ReadUntil(*stale, "id: 5\n");
    EXPECT_EQ(Events(Body(got)), (std::vector<std::string>{"reset#", "call.ringing#4", "call.ringing#5"}));
    EXPECT_NE(got.find("event: reset\ndata: {\"oldest_id\":4,\"last_id\":5}\n\n"), std::string::npos) << got;

    // One that missed nothing trimmed (its next event is the oldest kept) gets no reset.
    auto fresh = Open("/api/events", "Last-Event-ID: 3\r\n");
    EXPECT_EQ(Events(Body(ReadUntil(*fresh, "id: 5\n"))),
              (std::vector<std::string>{"call.ringing#4", "call.ringing#5"}));
    // An id this log never gave (another database) starts over too.
    auto foreign = Open("/api/events", "Last-Event-ID: 99\r\n");
    EXPECT_EQ(Events(Body(ReadUntil(*foreign, "id: 5\n")))[0], "reset#");
}

TEST_F(EventStreamsTest, IdleStreamsGetACommentLineOnTheKeepAliveTimer) {
    EventStreamsConfig config;
    config.keepAlive = 150ms;
    Start(config);
    auto c = Open("/api/events");
    const std::string got = ReadUntil(*c, "\n\n:\n\n:\n\n");
    EXPECT_NE(got.find("retry: 2000\n\n:\n\n:\n\n"), std::string::npos) << got;
}

// Streams are held apart from the request/reply slots: with one slot and two streams open, the
// routes still answer; a stream beyond the streams' own bound gets 503 and runs nothing.
TEST_F(EventStreamsTest, StreamsHaveTheirOwnBoundAndLeaveTheRequestSlotsFree) {
    EventStreamsConfig config;
    config.maxStreams = 2;
    LocalServerConfig server;
    server.maxConnections = 1;
    Start(config, server);
    auto a = Open("/api/events");
    auto b = Open("/api/events");
    ReadUntil(*a, "retry: 2000");
    ReadUntil(*b, "retry: 2000");
    ASSERT_TRUE(CountIs(2));
    EXPECT_EQ(Answer("GET /api/hangup HTTP/1.1\r\n\r\n"), R"({"code":0, "msg":"挂机成功。"})");
    auto third = Open("/api/events");
    const std::string refused = ReadUntil(*third, "\n\n");
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("Retry-After: 5\n"), std::string::npos);
    // A stream that ends frees its place.
    a->Close();
    ASSERT_TRUE(CountIs(1));
    auto fourth = Open("/api/events");
    EXPECT_NE(ReadUntil(*fourth, "retry: 2000").find("200 OK"), std::string::npos);
}

TEST_F(EventStreamsTest, StreamsAreHeldToTheSameAccessRulesAsEveryRoute) {
    LocalServerConfig server;
    server.api.origins = {"https://crm.example"};
    Start({}, server);
    struct Case {
        const char* what;
        std::string headers;
        const char* status;
    };
    const Case cases[] = {
        {"a page of another name bound to 127.0.0.1", "Host: evil.example\r\n", "403 Forbidden"},
        {"an origin not listed", "Host: 127.0.0.1\r\nOrigin: https://evil.example\r\n", "403 Forbidden"},
        {"the listed origin", "Host: 127.0.0.1\r\nOrigin: https://crm.example\r\n", "200 OK"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TestClient c(server_->Port());
        c.Send("GET /api/events HTTP/1.1\r\n" + k.headers + "\r\n");
        const std::string got = ReadUntil(c, "\n\n");
        EXPECT_EQ(got.rfind(std::string("HTTP/1.1 ") + k.status, 0), 0u) << got;
        if (std::string(k.status) == "200 OK") {
            EXPECT_NE(got.find("Access-Control-Allow-Origin: https://crm.example\r\n"), std::string::npos);
            EXPECT_NE(got.find("Access-Control-Allow-Credentials: true\r\n"), std::string::npos);
        }
    }
}

// A client that stops reading is dropped once its output waited past the stall time; the
// server holds at most one batch for it meanwhile, never the whole log.
TEST_F(EventStreamsTest, AClientThatNeverReadsIsDropped) {
    EventStreamsConfig config;
    config.stallTimeout = 300ms;
    Start(config);
    TestClient c(server_->Port());
    const int small = 4096;
    ::setsockopt(c.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    c.Send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_TRUE(CountIs(1));
    const std::string big = "{\"pad\":\"" + std::string(16 * 1024, 'x') + "\"}";
    for (int i = 0; i < 400; ++i)
        Add("call.ringing", big);
    EXPECT_TRUE(CountIs(0));
    // The others are served as before.
    auto reader = Open("/api/events");
    const std::string head = ReadUntil(*reader, "retry: 2000\n\n");  // admitted: live from here
    Add("sms.sent");
    EXPECT_NE(ReadUntil(*reader, "event: sms.sent", head).find("event: sms.sent"), std::string::npos);
}

// Without streams the path is an unknown request, as before.
TEST_F(LocalServerFixture, WithoutStreamsTheEventsPathIsAnUnknownRequest) {
    StartServer();
    EXPECT_EQ(Answer("GET /api/events HTTP/1.1\r\n\r\n"), Answer("GET /api/nothing HTTP/1.1\r\n\r\n"));
}

}  // namespace
}  // namespace tvk::test

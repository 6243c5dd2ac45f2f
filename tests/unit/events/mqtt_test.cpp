// MQTT: the [mqtt] settings, and the publisher against a real Mosquitto broker that the test
// starts: events in order with QoS 1, the retained online/offline status, the catch-up after the
// broker was away and after the publisher was restarted, and a broker that refuses the
// credentials.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/file_config.h"
#include "events/event_log.h"
#include "events/mqtt_publisher.h"
#include "support/db_fixture.h"
#include "support/mosquitto_broker.h"

namespace tvk {
namespace {

using namespace std::chrono_literals;
using test::MosquittoBroker;
using test::MosquittoSubscriber;

TEST(MqttSettings, BrokerAndSeatFromTheIniAndWhatIsWrong) {
    struct Case {
        const char* url;
        const char* seat;
        const char* user;
        const char* password;
        const char* host;  // nullptr: refused
        int port;
        bool tls;
        const char* seatIs;
        const char* problem;
    };
    const Case cases[] = {
        {"mqtt://broker.lan:1884", "desk-7", "", "", "broker.lan", 1884, false, "desk-7", ""},
        {"mqtt://10.0.0.5", "", "", "", "10.0.0.5", 1883, false, "thishost", ""},
        {"mqtts://broker.example:8884/", "s", "u", "pw", "broker.example", 8884, true, "s", ""},
        {"mqtts://broker.example", "s", "", "", "broker.example", 8883, true, "s", ""},
        {"http://broker:1883", "", "", "", nullptr, 0, false, "", "[mqtt] url"},
        {"mqtt://broker:99999", "", "", "", nullptr, 0, false, "", "usable port"},
        {"mqtt://:1883", "", "", "", nullptr, 0, false, "", "[mqtt] url"},
        {"mqtt://broker", "a/b", "", "", nullptr, 0, false, "", "[mqtt] seat"},
        {"mqtt://broker", "a+", "", "", nullptr, 0, false, "", "[mqtt] seat"},
        {"mqtt://broker", "", "", "Secret-Pw-1", nullptr, 0, false, "", "without user="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        test::TempDir dir;
        CFileConfig ini;
        ini.SetIniPath(dir.file("t.ini"));
        ASSERT_TRUE(ini.EnsureIniFile());
        ini.SetValue(u"mqtt", u"url", U16(c.url));
        ini.SetValue(u"mqtt", u"seat", U16(c.seat));
        ini.SetValue(u"mqtt", u"user", U16(c.user));
        ini.SetValue(u"mqtt", u"password", U16(c.password));
        std::vector<std::string> problems;
        const auto s = LoadMqttSettings(ini, "thishost", &problems);
        if (!c.host) {
            EXPECT_FALSE(s);
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            EXPECT_EQ(problems[0].find("Secret-Pw-1"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_TRUE(problems.empty());
        EXPECT_EQ(s->host, c.host);
        EXPECT_EQ(s->port, c.port);
        EXPECT_EQ(s->tls, c.tls);
        EXPECT_EQ(s->seat, c.seatIs);
        EXPECT_EQ(s->password, c.password);
        EXPECT_EQ(s->EventTopic("call.ended"), std::string("tovrilka/") + c.seatIs + "/events/call.ended");
    }
    test::TempDir dir;
    CFileConfig none;
    none.SetIniPath(dir.file("none.ini"));
    ASSERT_TRUE(none.EnsureIniFile());
    std::vector<std::string> problems;
    EXPECT_FALSE(LoadMqttSettings(none, "h", &problems));  // no [mqtt]: nothing to do, nothing wrong
    EXPECT_TRUE(problems.empty());
}

class MqttTest : public test::DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        ASSERT_TRUE(log_.EnsureTable());
    }
    MqttSettings Settings(const MosquittoBroker& broker, std::string user = {}, std::string password = {}) {
        MqttSettings s;
        s.url = broker.url();
        s.host = "127.0.0.1";
        s.port = broker.port();
        s.seat = "seat1";
        s.user = std::move(user);
        s.password = std::move(password);
        return s;
    }
    std::unique_ptr<MqttPublisher> Publisher(const MqttSettings& settings) {
        auto p = std::make_unique<MqttPublisher>(path_, settings, fast_, [this](const MqttStatus& s) {
            std::lock_guard lock(mutex_);
            states_.push_back(s);
            cv_.notify_all();
        });
        EXPECT_TRUE(p->Start());
        return p;
    }
    // Waits for the publisher to report `state` (after those already seen when `fresh`).
    bool WaitState(MqttState state, std::string* detail = nullptr) {
        std::unique_lock lock(mutex_);
        const bool ok = cv_.wait_for(lock, 15s, [&] {
            for (const MqttStatus& s : states_) {
                if (s.state == state) {
                    if (detail)
                        *detail = s.detail;
                    return true;
                }
            }
            return false;
        });
        return ok;
    }
    void ClearStates() {
        std::lock_guard lock(mutex_);
        states_.clear();
    }
    int64_t Add(const char* type, int n) {
        return log_.Append(type, "A", "c1", R"({"n":)" + std::to_string(n) + "}", std::time(nullptr));
    }
    // The event lines a subscriber saw: "<qos> <retained> <topic> <payload>".
    static std::vector<std::string> EventLines(const MosquittoSubscriber& sub) {
        std::vector<std::string> out;
        for (const std::string& l : sub.Lines()) {
            if (l.find("/events/") != std::string::npos)
                out.push_back(l);
        }
        return out;
    }
    std::string Cursor() { return Scalar("select cursor from table_mqtt_cursor"); }
    bool WaitCursor(int64_t id) {
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (Cursor() != std::to_string(id) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return Cursor() == std::to_string(id);
    }

    EventLog log_{db_.UserDb()};
    MqttOptions fast_{100ms, 400ms, 60, 5000ms};
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<MqttStatus> states_;
};

TEST_F(MqttTest, EventsGoOutInOrderWithQos1AndTheStatusIsRetainedOnlineThenOffline) {
    MosquittoBroker broker(dir_.pathText());
    ASSERT_TRUE(broker.Start());
    Add("call.ringing", 0);  // before the publisher first saw this broker: not sent
    MosquittoSubscriber sub(dir_.file("sub.txt"), broker.port(), "tovrilka/seat1/#");
    auto publisher = Publisher(Settings(broker));
    ASSERT_TRUE(WaitState(MqttState::kOnline));
    ASSERT_TRUE(sub.Wait(1, "tovrilka/seat1/status online"));
    // More than the window: the later ones go as the broker acknowledges the first.
    const char* types[] = {"call.ringing", "call.answered", "call.ended"};
    int64_t last = 0;
    for (int i = 1; i <= 3 * MqttPublisher::kWindow; ++i) {
        last = Add(types[i % 3], i);
        if (i % 7 == 0)
            publisher->Notify(last);
    }
    publisher->Notify(last);
    ASSERT_TRUE(sub.Wait(3 * MqttPublisher::kWindow, "1 0 tovrilka/seat1/events/"));
    const std::vector<std::string> lines = EventLines(sub);
    ASSERT_EQ(lines.size(), 3u * MqttPublisher::kWindow);
    for (int i = 1; i <= 3 * MqttPublisher::kWindow; ++i) {
        // QoS 1 (what a QoS 1 subscriber gets only from a QoS 1 publish), not retained, in order.
        EXPECT_EQ(lines[i - 1], std::string("1 0 tovrilka/seat1/events/") + types[i % 3] + R"( {"n":)" +
                                    std::to_string(i) + "}");
    }
    ASSERT_TRUE(WaitCursor(last));

    // A subscriber that comes later is told the retained status at once.
    MosquittoSubscriber late(dir_.file("late.txt"), broker.port(), "tovrilka/seat1/status", {}, {"-C", "1"});
    ASSERT_TRUE(late.Finish());
    EXPECT_EQ(late.Lines(), std::vector<std::string>{"1 1 tovrilka/seat1/status online"});

    publisher->Stop();
    ASSERT_TRUE(sub.Wait(1, "tovrilka/seat1/status offline"));
    MosquittoSubscriber after(dir_.file("after.txt"), broker.port(), "tovrilka/seat1/status", {},
                              {"-C", "1"});
    ASSERT_TRUE(after.Finish());
    EXPECT_EQ(after.Lines(), std::vector<std::string>{"1 1 tovrilka/seat1/status offline"});
}

TEST_F(MqttTest, EventsMadeWhileTheBrokerOrThePublisherWasAwayGoOutInOrderWhenBack) {
    MosquittoBroker broker(dir_.pathText());
    ASSERT_TRUE(broker.Start());
    // A subscriber whose session the broker keeps over its restart: it sees everything sent.
    MosquittoSubscriber sub(dir_.file("sub.txt"), broker.port(), "tovrilka/seat1/events/#", "crm-1");
    auto publisher = Publisher(Settings(broker));
    ASSERT_TRUE(WaitState(MqttState::kOnline));
    int n = 0;
    int64_t last = 0;
    for (; n < 3; ++n)
        last = Add("call.ringing", n);
    publisher->Notify(last);
    ASSERT_TRUE(WaitCursor(last));

    broker.Stop();
    ASSERT_TRUE(WaitState(MqttState::kAway));
    for (; n < 8; ++n)
        publisher->Notify(last = Add("call.ended", n));
    ClearStates();
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(WaitState(MqttState::kOnline));
    ASSERT_TRUE(WaitCursor(last));

    // The program was not running: its events wait in the log, and its place in the table.
    publisher->Stop();
    publisher.reset();
    for (; n < 12; ++n)
        last = Add("sms.sent", n);
    ClearStates();
    publisher = Publisher(Settings(broker));
    ASSERT_TRUE(WaitState(MqttState::kOnline));
    ASSERT_TRUE(WaitCursor(last));
    ASSERT_TRUE(sub.Wait(12, "1 0 ")) << testing::PrintToString(sub.Lines()) << broker.Log();

    // At least once, in order: the first copy of each event comes after the first copy of every
    // earlier one (a second copy may come again: the broker resends what the subscriber had not
    // acknowledged when it stopped).
    std::vector<int> seen;
    for (const std::string& l : EventLines(sub))
        seen.push_back(std::stoi(l.substr(l.find(R"({"n":)") + 5)));
    std::vector<int> firsts;
    for (int v : seen) {
        if (std::find(firsts.begin(), firsts.end(), v) == firsts.end())
            firsts.push_back(v);
    }
    std::vector<int> all(12);
    for (int i = 0; i < 12; ++i)
        all[i] = i;
    EXPECT_EQ(firsts, all) << testing::PrintToString(seen);
}

TEST_F(MqttTest, OnlyTheTypesOfTheFilterGoOutAndTheOthersNeverHoldUpTheWindow) {
    MosquittoBroker broker(dir_.pathText());
    ASSERT_TRUE(broker.Start());
    MosquittoSubscriber sub(dir_.file("sub.txt"), broker.port(), "tovrilka/seat1/events/#");
    MqttSettings settings = Settings(broker);
    settings.events = "call.*";
    fast_.keepAliveSeconds = 600;  // no timed wake-up helps it along
    auto publisher = Publisher(settings);
    ASSERT_TRUE(WaitState(MqttState::kOnline));
    for (int i = 0; i < 2 * MqttPublisher::kWindow + 5; ++i)
        Add("sms.sent", i);
    publisher->Notify(Add("call.ringing", 99));
    ASSERT_TRUE(sub.Wait(1, "call.ringing")) << testing::PrintToString(sub.Lines());
    EXPECT_EQ(EventLines(sub),
              std::vector<std::string>{R"(1 0 tovrilka/seat1/events/call.ringing {"n":99})"});
}

TEST_F(MqttTest, ABrokerThatRefusesTheCredentialsIsReportedAndTriedAgainAfterGrowingDelays) {
    MosquittoBroker broker(dir_.pathText(), {{"seat1", "right-password"}});
    ASSERT_TRUE(broker.Start());
    auto publisher = Publisher(Settings(broker, "seat1", "wrong-password"));
    std::string why;
    ASSERT_TRUE(WaitState(MqttState::kRefused, &why));
    EXPECT_NE(why.find("not authori"), std::string::npos) << why;
    EXPECT_EQ(Scalar("select state from table_mqtt_cursor"), "refused");
    // Delays of 100, 200, 400, 400 ... ms: a handful of attempts in two seconds, not a busy loop.
    std::this_thread::sleep_for(2s);
    publisher->Stop();
    const std::string log = broker.Log();
    size_t attempts = 0;
    for (size_t at = log.find("Sending CONNACK"); at != std::string::npos;
         at = log.find("Sending CONNACK", at + 1))
        ++attempts;
    EXPECT_GE(attempts, 2u) << log;
    EXPECT_LE(attempts, 9u);
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(std::count_if(states_.begin(), states_.end(),
                                [](const MqttStatus& s) { return s.state == MqttState::kRefused; }),
                  1);  // told once, not at every attempt
    }
    publisher.reset();
    ClearStates();
    publisher = Publisher(Settings(broker, "seat1", "right-password"));
    EXPECT_TRUE(WaitState(MqttState::kOnline));
}

}  // namespace
}  // namespace tvk

// The events of calls as other programs get them: in order, one call id per call, written with
// the call-log row (and the call's outcome) they belong to, and kept with it while the database
// takes no writes.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <filesystem>

#include "common/file_config.h"
#include "common/text.h"
#include "support/hub_fixture.h"
#include "support/sql.h"

namespace tvk {
namespace {

using test::Bytes;

// Builds a caller frame: start byte 0xA5, code 0x30, a length byte of 12 plus the digit count,
// eight zero bytes, one byte per digit (its value, not its ASCII code), then 0x55. For "62345678"
// that is 3 + 8 + 8 + 1 = 20 bytes, matching the length byte 12 + 8.
Bytes FixedCaller(const std::string& digits) {
    Bytes f{0xA5, 0x30, static_cast<uint8_t>(12 + digits.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : digits)
        f.push_back(static_cast<uint8_t>(c - '0'));
    f.push_back(0x55);
    return f;
}
// Same layout as FixedCaller with code 0x32; the tests expect it to give a call.missed whose
// source is "box_queue" and whose call gets its own row.
Bytes MissedCaller(const std::string& digits) {
    Bytes f{0xA5, 0x32, static_cast<uint8_t>(12 + digits.size()), 0, 0, 0, 0, 0, 0, 0, 0};
    for (char c : digits)
        f.push_back(static_cast<uint8_t>(c - '0'));
    f.push_back(0x55);
    return f;
}
// A four-byte frame whose length byte 0x04 is its whole size; the tests send 0x18 before
// call.answered, 0x14 to hang up, and 0xA0 and 0xA1 around recorded audio.
Bytes Short(uint8_t code) {
    return {0xA5, code, 0x04, 0x55};
}

// One row of the event log, with its JSON payload parsed so that fields can be checked by name.
struct LoggedEvent {
    int64_t id;
    std::string type, callId;
    Json::Value payload;
};

class CallEvents : public test::HubFixture {
  protected:
    // The database file the hub writes under the fixture's documents folder; OtherConnection opens
    // the same file to hold its write lock.
    std::string DbPath() const { return docs_ + "/TovrilkaDialer/Data/db_dialer.db"; }
    // The call and recording events in the log, oldest first.
    std::vector<LoggedEvent> Events(const std::string& like = "call.%") {
        // Reads up to 1000 events after id 0 and keeps those whose type starts with `like` minus
        // its final '%': "call.%" keeps types beginning "call.", and "%" keeps every event. Each
        // kept payload must parse as JSON and sit on one line.
        std::vector<LoggedEvent> out;
        for (const Event& e : hub_->Events().After(0, 1000)) {
            if (e.type.rfind(like.substr(0, like.size() - 1), 0) != 0 && like != "%")
                continue;
            LoggedEvent l{e.id, e.type, e.callId, {}};
            EXPECT_TRUE(Json::Reader().parse(e.payload, l.payload)) << e.payload;
            EXPECT_EQ(e.payload.find('\n'), std::string::npos);
            out.push_back(std::move(l));
        }
        return out;
    }
    // Joins the types with commas and no leading comma, so a whole sequence compares as one
    // string.
    static std::string Types(const std::vector<LoggedEvent>& events) {
        std::string s;
        for (const LoggedEvent& e : events)
            s += (s.empty() ? "" : ",") + e.type;
        return s;
    }
    // Sends 0xA0, then `blocks` audio messages of 62 bytes alternating 220 and 40, then 0xA1. The
    // 30-block and 50-block recordings therefore hold different audio, which gives them different
    // sha256 values.
    void Record(const BoxPtr& box, int blocks) {
        Receive(box, Short(0xA0));
        for (int i = 0; i < blocks; ++i)
            Deliver(box, DeviceMessage::kAudio, Bytes(62, static_cast<uint8_t>(i % 2 ? 40 : 220)));
        Receive(box, Short(0xA1));
    }
};

// One answered call with a box that repeats its off-hook frame and a recording split in two:
// one answer, one end, one outcome in the row, two recordings, every event with the call's id.
TEST_F(CallEvents, AnsweredCallGivesItsEventsInOrderWithOneCallIdAndOneOutcome) {
    auto box = Plug(u"box", 0, 2);
    Receive(box, FixedCaller("013912345678"));
    Receive(box, Short(0x18));
    // The repeated off-hook frame must not add a second call.answered.
    Receive(box, Short(0x18));
    Record(box, 30);
    Record(box, 50);
    // Waiting until both recordings are filed before the hang-up makes call.ended the last event.
    ASSERT_TRUE(Until([&] { return Events("recording.%").size() == 2; }));
    Receive(box, Short(0x14));

    const std::vector<LoggedEvent> events = Events("%");
    EXPECT_EQ(Types(events),
              "box.connected,call.ringing,call.answered,recording.filed,recording.filed,call.ended");
    // events[0] is box.connected, which belongs to no call, so the id is taken from call.ringing
    // and the check loop starts at index 1.
    const std::string callId = events[1].callId;
    EXPECT_EQ(callId.size(), 32u);
    for (size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].callId, callId) << events[i].type;
        EXPECT_EQ(events[i].payload["call_id"].asString(), callId) << events[i].type;
        // Event ids rise strictly, so their order is the order the events were written in.
        EXPECT_GT(events[i].id, events[i - 1].id);
    }
    const Json::Value& ringing = events[1].payload;
    EXPECT_EQ(ringing["number"].asString(), "13912345678");
    EXPECT_EQ(ringing["line"].asString(), "fixed");
    EXPECT_EQ(ringing["log_id"].asInt(), 1);
    EXPECT_EQ(ringing["location"].asString(), Scalar("select guisudi from table_log where id=1"));
    for (int i : {3, 4}) {
        const Json::Value& filed = events[static_cast<size_t>(i)].payload;
        const std::string file = filed["file"].asString();
        // The size in the payload must equal the file's size on disk.
        EXPECT_EQ(filed["bytes"].asInt64(), static_cast<int64_t>(std::filesystem::file_size(file)));
        EXPECT_EQ(filed["sha256"].asString().size(), 64u);
        EXPECT_GE(filed["seconds"].asInt(), 0);
    }
    EXPECT_NE(events[3].payload["sha256"], events[4].payload["sha256"]);
    const Json::Value& ended = events[5].payload;
    EXPECT_TRUE(ended["answered"].asBool());
    EXPECT_EQ(ended["result"].asString(), "answered");
    EXPECT_EQ(ended["direction"].asString(), "in");
    EXPECT_EQ(ended["log_id"].asInt(), 1);
    EXPECT_EQ(Scalar("select answered || ':' || talk_seconds from table_log where id=1"),
              "1:" + std::to_string(ended["talk_seconds"].asInt()));
    EXPECT_EQ(Scalar("select count(*) from table_log"), "1");
}

TEST_F(CallEvents, UnansweredAndQueuedMissedCallsAreMissedWithTheirRowsSaying) {
    auto box = Plug(u"box");
    Receive(box, FixedCaller("62345678"));
    Receive(box, Short(0x14));  // hung up while ringing
    Receive(box, MissedCaller("013800138000"));

    const std::vector<LoggedEvent> events = Events();
    EXPECT_EQ(Types(events), "call.ringing,call.ended,call.missed,call.missed");
    EXPECT_FALSE(events[1].payload["answered"].asBool());
    EXPECT_EQ(events[1].payload["result"].asString(), "missed");
    EXPECT_EQ(events[1].payload["talk_seconds"].asInt(), 0);
    EXPECT_EQ(events[2].payload["source"].asString(), "unanswered");
    // The missed event for the ring that went unanswered keeps that ring's call id; the queued one
    // gets a new id and log row 2.
    EXPECT_EQ(events[2].callId, events[0].callId);
    EXPECT_EQ(events[3].payload["source"].asString(), "box_queue");
    EXPECT_NE(events[3].callId, events[0].callId);
    EXPECT_EQ(events[3].payload["log_id"].asInt(), 2);
    EXPECT_EQ(Scalar("select group_concat(answered || ':' || talk_seconds, ',') from"
                     " (select * from table_log order by id)"),
              "0:0,0:0");
}

TEST_F(CallEvents, OutgoingCallIsDialingThenEndedAndTheBoxComingAndGoingIsTold) {
    auto box = Plug(u"box");
    StoreAreaCode(box, "010");
    ASSERT_TRUE(hub_->Dial(u"62345678", false, true));
    ASSERT_EQ(hub_->CallWindows().size(), 1u);
    // Closing the call window ends the outgoing call, giving call.ended.
    hub_->CallWindows()[0]->OnClick("btnClosed");
    const std::vector<LoggedEvent> events = Events();
    ASSERT_EQ(Types(events), "call.dialing,call.ended");
    EXPECT_EQ(events[0].payload["direction"].asString(), "out");
    EXPECT_EQ(events[1].payload["direction"].asString(), "out");
    EXPECT_EQ(events[0].callId, events[1].callId);

    // Emptying the discovered boxes before a rescan makes the box go away, so box.disconnected
    // follows box.connected.
    discovery_->plugged.clear();
    hub_->Device().Rescan();
    loop_.runPending();
    EXPECT_EQ(Types(Events("box.%")), "box.connected,box.disconnected");
}

// While another program holds the database, the calls and their events are kept together and
// written together, in order, when it lets go; the outcome of a call that ended meanwhile
// reaches its row.
TEST_F(CallEvents, EventsWaitWithTheirRowsWhileTheDatabaseTakesNoWrites) {
    auto box = Plug(u"box", 0, 2);
    test::OtherConnection writer(DbPath());
    // "begin immediate" takes the write lock and holds it until the commit, so the hub's writes
    // have to wait.
    ASSERT_TRUE(writer.Exec("begin immediate; insert into table_template(title, content) values('t', 'c');"));
    Receive(box, FixedCaller("013912345678"));
    Receive(box, Short(0x18));
    Receive(box, Short(0x14));
    Receive(box, MissedCaller("013800138000"));
    // Only box.connected, written before the lock was taken, has reached the table.
    EXPECT_EQ(Scalar("select count(*) from table_event"), "1");  // box.connected only

    ASSERT_TRUE(writer.Exec("commit"));
    // After the commit both rows and then the four events must arrive; each wait is given 20
    // rather than the default.
    ASSERT_TRUE(Until([&] { return Scalar("select count(*) from table_log") == "2"; }, 20));
    ASSERT_TRUE(Until([&] { return Events().size() == 4; }, 20));
    const std::vector<LoggedEvent> events = Events();
    EXPECT_EQ(Types(events), "call.ringing,call.answered,call.ended,call.missed");
    EXPECT_EQ(events[0].payload["log_id"].asInt(), 1);
    EXPECT_EQ(events[2].payload["log_id"].asInt(), 1);
    EXPECT_EQ(events[3].payload["log_id"].asInt(), 2);
    EXPECT_EQ(Scalar("select group_concat(answered, ',') from (select * from table_log order by id)"), "1,0");
}

// The log keeps its bound ([events] keep_count here) as events are written, the newest kept.
class BoundedCallEvents : public CallEvents {
  protected:
    // keep_count goes into the ini before CallEvents::SetUp, since the hub is built there and
    // takes its settings then; writing it afterwards would leave the bound unset.
    void SetUp() override {
        const std::string data = dir_.file("docs") + "/TovrilkaDialer/Data";
        std::filesystem::create_directories(data);
        CFileConfig ini;
        ini.SetIniPath(data + "/TovrilkaDialer.ini");
        ASSERT_TRUE(ini.EnsureIniFile());
        ASSERT_TRUE(ini.SetValue(u"events", u"keep_count", u"2"));
        CallEvents::SetUp();
    }
};

TEST_F(BoundedCallEvents, TheLogIsTrimmedToItsBoundAfterEventsAreWritten) {
    auto box = Plug(u"box");
    // Each pass gives ringing, ended and missed: three events per call, plus box.connected, makes
    // ten ids.
    for (int i = 0; i < 3; ++i) {
        Receive(box, FixedCaller("6234567" + std::to_string(i)));
        Receive(box, Short(0x14));
    }
    loop_.runPending();
    EXPECT_EQ(Scalar("select count(*) from table_event"), "2");
    EXPECT_EQ(Scalar("select max(id) from table_event"), std::to_string(hub_->Events().LastId()));
    // Ids keep counting through the trim: the last id is 10 although only the two newest rows
    // remain.
    EXPECT_EQ(hub_->Events().LastId(), 10);  // box.connected and three calls of three events each
}

}  // namespace
}  // namespace tvk

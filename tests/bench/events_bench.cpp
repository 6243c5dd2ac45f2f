// The pushed events' speed and cost, with the real hub, servers and senders in this process:
//   latency:  a caller-ID frame written on the box's side of a pseudo-terminal until its
//             call.ringing arrives on a client of the event stream (GET /api/events); one frame
//             at a time, so the figures are latency, not queueing
//   idle:     200 streams held open with nothing happening: the CPU the process used over the
//             time, and its memory (RSS) before and with the streams
//   webhooks: events delivered one after another to a receiver on this machine
//   mqtt:     events published to a Mosquitto broker on this machine, until it acknowledged
//             the last
//   bench_events [frames] [idle-seconds] [events]
//   (TVK_TEMPLATE_DB / TVK_LOCATION_DB: the shipped databases; tests/bench/events_bench.sh)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_shell.h"
#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "data/user_database.h"
#include "device/system_box_discovery.h"
#include "events/event_log.h"
#include "events/mqtt_publisher.h"
#include "events/webhook_outbox.h"
#include "support/mosquitto_broker.h"
#include "support/raw_http_server.h"

namespace tvk {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A counter that another thread can wait on. Mark increments under the lock and then notifies, so
// a waiter cannot miss an increment. WaitFor(n) returns once the total reaches n. The count is
// never reset, so callers pass a running total.
class Handled {
  public:
    void Mark() {
        std::lock_guard lock(mutex_);
        ++count_;
        cv_.notify_all();
    }
    void WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return count_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    size_t count_ = 0;
};

// Marks each hang-up before the base class handles it. The driver thread waits on this before it
// sends the next caller frame, which keeps only one call in flight.
class TimedHub : public CMainWndUI {
  public:
    using CMainWndUI::CMainWndUI;
    Handled hangUps;

  protected:
    void OnHangUpEvent(const BoxPtr& box) override {
        hangUps.Mark();
        CMainWndUI::OnHangUpEvent(box);
    }
};

// Takes a copy and sorts it. The median is at index size / 2 and p99 at min(size - 1, size * 99 /
// 100): index 990 for 1000 values, 49 for 50. The series must not be empty, since us[0] and back()
// are read.
void Report(const char* what, std::vector<double> us) {
    std::sort(us.begin(), us.end());
    std::printf("%-34s frames %5zu  median %8.1f us  p99 %8.1f us  max %8.1f us\n", what, us.size(),
                us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back());
}

// A client of the event stream on a plain socket.
class StreamClient {
  public:
    // Connects to loopback, sends a bare GET and reads up to the stream's first retry block. Each
    // step runs only if the ones before it succeeded, so ok() is false as soon as any step fails.
    explicit StreamClient(uint16_t port, const std::string& target) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ok_ = ok_ && ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                         static_cast<ssize_t>(request.size());
        ok_ = ok_ && ReadUntil("retry: 2000\n\n", 1);  // admitted: live events from here
    }
    ~StreamClient() { ::close(fd_); }
    bool ok() const { return ok_; }
    // Reads until `text` was seen `count` times in all the stream gave so far.
    bool ReadUntil(const std::string& text, size_t count) {
        for (;;) {
            while (seen_ < count) {
                const size_t at = got_.find(text, from_);
                if (at == std::string::npos)
                    break;
                ++seen_;
                from_ = at + text.size();
            }
            if (seen_ >= count)
                return true;
            char buf[4096];
            // Blocks until data arrives. Closing or an error (n <= 0) gives false, and what was
            // read so far stays in got_.
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            got_.append(buf, static_cast<size_t>(n));
        }
    }
    void Reset() {
        got_.clear();
        from_ = seen_ = 0;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    std::string got_;
    size_t from_ = 0, seen_ = 0;
};

// User plus system time of the whole process, all threads included. Seconds and microseconds are
// summed separately and then joined, so a microsecond sum above 1e6 still gives the right total.
double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The kernel gives VmRSS in kB. stol skips the spaces after the label and stops at the unit.
// Without such a line the result is 0.
long RssKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// The hub with a box on a pseudo-terminal: latency and idle streams.
int HubBench(const fs::path& dir, int frames, int idleSeconds) {
    // copy_file without options fails if the target exists. main gives each run a directory named
    // after its process id.
    fs::create_directories(dir / "install/Data");
    fs::copy_file(std::getenv("TVK_TEMPLATE_DB"), dir / "install/Data/db_dialer.db");
    fs::copy_file(std::getenv("TVK_LOCATION_DB"), dir / "install/Data/MoblieAreacode.db");
    // The master is the box's side. The slave's name from ptsname is given to discovery as a
    // serial box. Raw mode passes the frame bytes through unchanged.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 1;
    termios raw{};
    ::tcgetattr(master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(master, TCSANOW, &raw);
    SystemBoxDiscovery::Options o;
    o.serialBoxes.push_back({::ptsname(master), ""});
    // With USB, HID and udev scanning off, the pseudo-terminal is the only box.
    o.scanUsbSerial = o.scanHid = o.useUdevMonitor = false;
    LoopMessageLoop loop;
    HeadlessShell shell;
    auto hub = std::make_unique<TimedHub>(
        loop, shell, AppFolders::Make((dir / "docs").string(), (dir / "install/").string()),
        std::make_unique<SystemBoxDiscovery>(o));
    // Port 0 lets the system choose the ports. The driver reads the chosen HTTP port through
    // loop.send.
    hub->SetServerPorts({0, 0});
    hub->InitWindow();

    int status = 0;
    // The driver does all the client work while this thread runs loop.run() until the driver posts
    // quit. status is read only after join.
    std::thread driver([&] {
        // Reads whatever the hub writes back to the box so the pseudo-terminal's buffer never
        // fills. Being detached, it ends when read fails.
        std::thread drain([master] {
            char buf[256];
            while (::read(master, buf, sizeof buf) > 0) {
            }
        });
        drain.detach();
        uint16_t port = 0;
        loop.send([&] { port = hub->HttpPort(); });
        StreamClient stream(port, "/api/events?types=call.ringing");
        if (!stream.ok()) {
            std::fprintf(stderr, "the event stream did not open\n");
            status = 1;
            loop.post([&] { loop.quit(0); });
            return;
        }
        const std::vector<uint8_t> hangUp{0xA5, 0x14, 0x04, 0x55};
        const std::vector<uint8_t> caller{0xA5, 0x30, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          1,    3,    9,  1, 2, 3, 4, 5, 6, 7, 8, 0x55};
        std::vector<double> us;
        // Each pass times from just before the caller frame is written until the i-th ringing
        // event is read. It then sends a hang-up and waits for the i-th hang-up, so the next frame
        // finds no call in progress and no queue.
        for (int i = 1; i <= frames; ++i) {
            const auto sent = Clock::now();
            if (::write(master, caller.data(), caller.size()) != static_cast<ssize_t>(caller.size()) ||
                !stream.ReadUntil("event: call.ringing\n", static_cast<size_t>(i)))
                break;
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            [[maybe_unused]] ssize_t n = ::write(master, hangUp.data(), hangUp.size());
            hub->hangUps.WaitFor(static_cast<size_t>(i));
        }
        if (!us.empty())
            Report("box frame to event on the stream", us);

        // The pause lets the latency phase settle before the memory baseline is taken.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long rssBefore = RssKb();
        std::vector<std::unique_ptr<StreamClient>> idle;
        // Streams open one at a time, and each constructor waits for admission. The loop stops at
        // the first failure.
        for (int i = 0; i < 200; ++i) {
            idle.push_back(std::make_unique<StreamClient>(port, "/api/events"));
            if (!idle.back()->ok()) {
                std::fprintf(stderr, "stream %d did not open\n", i + 1);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long rssWith = RssKb();
        // Whole-process CPU over idleSeconds, hub threads included. The percentage is cpu /
        // idleSeconds × 100: 0.05 s over 10 s is 0.5 %.
        const double cpu0 = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const double cpu = CpuSeconds() - cpu0;
        std::printf("%zu idle streams for %d s: CPU %.3f s = %.3f %% of a core\n", idle.size(), idleSeconds,
                    cpu, 100.0 * cpu / idleSeconds);
        std::printf("memory (RSS): %ld KB without the streams, %ld KB with %zu (%.1f KB a stream)\n",
                    rssBefore, rssWith, idle.size(),
                    static_cast<double>(rssWith - rssBefore) / static_cast<double>(idle.size()));
        // Closes the idle sockets before the loop is asked to quit.
        idle.clear();
        loop.post([&] { loop.quit(0); });
    });
    loop.run();
    driver.join();
    // The hub is destroyed after the driver has joined and before the master end is closed.
    hub.reset();
    ::close(master);
    return status;
}

// Waits until `sql` on the database at `path` gives at least `target`.
void WaitFor(const std::string& path, const std::string& sql, int64_t target) {
    // Re-prepares on every pass so each poll reads the current value. It polls every 2 ms with no
    // timeout, so it waits forever if the value never reaches target.
    UserDatabase db;
    db.OpenToRead(U16(path));
    for (;;) {
        Statement s = db.Prepare(sql);
        if (s.Step() && s.Int64(0) >= target)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Appends the events in one transaction, each with its own call id "c<i>", and returns the id of
// the last one. The senders are notified with that id, and the cursor is compared against it.
int64_t FillLog(const std::string& path, int events) {
    UserDatabase db;
    db.Open(U16(path));
    EventLog log(db);
    log.EnsureTable();
    int64_t last = 0;
    const std::time_t now = std::time(nullptr);
    db.RunInTransaction([&] {
        for (int i = 0; i < events; ++i)
            last = log.Append(
                "call.ringing", "13912345678", "c" + std::to_string(i),
                R"({"number":"13912345678","line":"mobile","call_id":"c)" + std::to_string(i) + "\"}", now);
        return true;
    });
    return last;
}

int WebhookBench(const fs::path& dir, int events) {
    const std::string path = (dir / "webhooks.db").string();
    fs::copy_file(std::getenv("TVK_TEMPLATE_DB"), path);
    test::RawHttpServer receiver;
    // One 200 reply is queued for each event before anything is sent, so every delivery gets an
    // answer.
    for (int i = 0; i < events; ++i)
        receiver.Queue({test::RawHttpServer::Action::kReply,
                        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    {
        // The block closes this connection before FillLog opens its own. The endpoint row starts
        // at cursor 0, so the outbox delivers the whole log.
        UserDatabase db;
        db.Open(U16(path));
        WebhookTables(db).EnsureTables();
        EventLog(db).EnsureTable();
        db.Prepare("insert into table_webhook_endpoint(url, cursor) values(:url, 0)")
            .Bind(":url", U16(receiver.base() + "hook"))
            .Run();
    }
    const int64_t last = FillLog(path, events);
    WebhookOutbox outbox(path,
                         {WebhookEndpoint{"webhooks", receiver.base() + "hook", "0123456789abcdef", ""}});
    // The clock starts before Start, so the time covers start-up and every delivery up to the
    // cursor reaching last.
    const auto start = Clock::now();
    outbox.Start();
    outbox.Notify(last);
    WaitFor(path, "select cursor from table_webhook_endpoint", last);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    outbox.Stop();
    // The rate is events / s: 2000 events in 0.5 s prints 4000.
    std::printf("webhooks to a local receiver: %d events in %.2f s = %.0f events/s\n", events, s, events / s);
    return 0;
}

// Same shape as the webhook run. A broker runs in its own folder, and a cursor row keyed by
// MqttCursorKey(settings) starts at 0.
int MqttBench(const fs::path& dir, int events) {
    const std::string path = (dir / "mqtt.db").string();
    fs::copy_file(std::getenv("TVK_TEMPLATE_DB"), path);
    fs::create_directories(dir / "broker");
    test::MosquittoBroker broker((dir / "broker").string());
    if (!broker.Start()) {
        std::fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    MqttSettings settings;
    settings.url = broker.url();
    settings.host = "127.0.0.1";
    settings.port = broker.port();
    settings.seat = "bench";
    {
        UserDatabase db;
        db.Open(U16(path));
        EventLog(db).EnsureTable();
        MqttCursorTable table(db);
        table.EnsureTable();
        table.Write(MqttCursorKey(settings), 0);
    }
    const int64_t last = FillLog(path, events);
    MqttPublisher publisher(path, settings, MqttOptions{}, nullptr);
    const auto start = Clock::now();
    publisher.Start();
    publisher.Notify(last);
    WaitFor(path, "select cursor from table_mqtt_cursor", last);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    publisher.Stop();
    std::printf("mqtt to a local broker (QoS 1):   %d events in %.2f s = %.0f events/s\n", events, s,
                events / s);
    return 0;
}

}  // namespace
}  // namespace tvk

int main(int argc, char** argv) {
    using namespace tvk;
    InitLogging("warn");
    // atoi gives 0 for an argument that is not a number.
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int events = argc > 3 ? std::atoi(argv[3]) : 2000;
    // A directory per process id keeps concurrent runs apart and lets copy_file find no old files.
    // It is removed at the end even when a phase failed.
    const fs::path dir = fs::temp_directory_path() / ("tvk-events-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    int status = HubBench(dir / "hub", frames, idleSeconds);
    // The statuses are OR-ed, so the exit code is non-zero if any phase returned non-zero.
    status |= WebhookBench(dir, events);
    status |= MqttBench(dir, events);
    fs::remove_all(dir);
    return status;
}

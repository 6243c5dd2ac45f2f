// The simulated box, in-process, seen from the program's side of its ports: what it sends on
// command is byte-exact, and it answers the program's frames as the box does.
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "boxsim/box_simulator.h"
#include "common/hexdump.h"
#include "device_test_support.h"
#include "platform/serial_port.h"
#include "support/temp_dir.h"

namespace tvk {
namespace {

using boxsim::BoxSimulator;
using test::Bytes;

// Runs the simulator in-process on its own thread and opens both of its ports the way the program
// would. Every output line the simulator prints is recorded under a mutex, so tests can wait for a
// given line to appear.
class SimulatedBox : public testing::Test {
  protected:
    void SetUp() override {
        // The options set two ports, the folder for their links and the version string the box
        // reports. The callback appends each printed line and wakes any thread waiting in
        // WaitLine.
        sim_ = std::make_unique<BoxSimulator>(boxsim::BoxSimulatorOptions{2, dir_.file("links"), "SIM-1.0"},
                                              [this](const std::string& line) {
                                                  std::lock_guard lock(mutex_);
                                                  lines_.push_back(line);
                                                  cv_.notify_all();
                                              });
        // Start must succeed before Run is looped on its own thread and the ports are opened
        // through their links.
        auto started = sim_->Start();
        ASSERT_TRUE(started.ok()) << started.error();
        loop_ = std::thread([this] { sim_->Run(); });
        OpenPorts();
    }
    // Stop has to come first so Run returns; otherwise join would block forever.
    void TearDown() override {
        sim_->Stop();
        if (loop_.joinable())
            loop_.join();
    }
    void OpenPorts() {
        auto a = SerialPort::Open(sim_->LinkPath(0));
        auto b = SerialPort::Open(sim_->LinkPath(1));
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(b.ok()) << b.error();
        portA_ = std::move(*a);
        portB_ = std::move(*b);
    }

    // Waits for an output line starting with `prefix` after the first `from` lines; returns its
    // index, or -1.
    int WaitLine(const std::string& prefix, size_t from = 0) {
        // Waits up to kPatience. rfind(prefix, 0) == 0 is a starts-with test, and the predicate is
        // checked again each time the callback signals. Starting at `from` makes lines printed
        // before a command invisible to the wait.
        std::unique_lock lock(mutex_);
        int found = -1;
        cv_.wait_for(lock, test::kPatience, [&] {
            for (size_t i = from; i < lines_.size(); ++i) {
                if (lines_[i].rfind(prefix, 0) == 0) {
                    found = static_cast<int>(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Whether such a line was printed already (no waiting).
    bool HasLine(const std::string& prefix, size_t from) {
        std::lock_guard lock(mutex_);
        for (size_t i = from; i < lines_.size(); ++i) {
            if (lines_[i].rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }
    std::string Line(int i) {
        std::lock_guard lock(mutex_);
        // An index of -1 from a failed wait gives an empty string instead of an out-of-range
        // access, so the comparison fails cleanly.
        return i >= 0 ? lines_[static_cast<size_t>(i)] : "";
    }
    size_t LineCount() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    // Runs a command and returns the bytes it sent on port A.
    Bytes Command(const std::string& command, size_t expectBytes) {
        // The line count is taken before Post, so an "OK" from an earlier identical command cannot
        // satisfy this wait.
        const size_t from = LineCount();
        sim_->Post(command);
        EXPECT_GE(WaitLine("OK " + command, from), 0) << command;
        // Returns whatever ReadBytes gathered, so a short or missing frame shows up as a mismatch
        // rather than a hang.
        return test::ReadBytes(portA_.fd(), expectBytes);
    }
    // What the box answers to a frame the program sends.
    Bytes Answer(const Bytes& frame, size_t expectBytes) {
        // Writes to port A and reads the reply from the same port; tests that expect no reply pass
        // 0.
        EXPECT_TRUE(portA_.Write(frame).ok());
        return test::ReadBytes(portA_.fd(), expectBytes);
    }

    test::TempDir dir_;
    std::unique_ptr<BoxSimulator> sim_;
    std::thread loop_;
    SerialPort portA_, portB_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> lines_;
};

TEST_F(SimulatedBox, ReportsItsPortsAndFollowsThemWithLinks) {
    // Each PORT line names the real terminal, and the links in the temporary folder point at those
    // same terminals.
    EXPECT_EQ(Line(WaitLine("PORT A")), "PORT A " + sim_->PortPath(0));
    EXPECT_EQ(Line(WaitLine("PORT B")), "PORT B " + sim_->PortPath(1));
    EXPECT_GE(WaitLine("READY"), 0);
    EXPECT_EQ(std::filesystem::read_symlink(sim_->LinkPath(0)), sim_->PortPath(0));
    EXPECT_EQ(std::filesystem::read_symlink(sim_->LinkPath(1)), sim_->PortPath(1));
}

TEST_F(SimulatedBox, SendsEventFramesByteExact) {
    struct Case {
        std::string command;
        Bytes frame;
    };
    const Bytes zeros(8, 0x00);
    // The simulator fills the 8 bytes before the digits with zeros; LEN counts the whole frame, so
    // it is 12 plus the digit count.
    auto callerId = [&](uint8_t code, Bytes digits) {
        Bytes f{0xA5, code, static_cast<uint8_t>(12 + digits.size())};
        f.insert(f.end(), zeros.begin(), zeros.end());
        f.insert(f.end(), digits.begin(), digits.end());
        f.push_back(0x55);
        return f;
    };
    const std::vector<Case> cases = {
        {"hello 3", {0xA5, 0x82, 0x05, 0x03, 0x55}},
        {"hello 0x05", {0xA5, 0x82, 0x05, 0x05, 0x55}},
        {"incoming 13800138000", callerId(0x30, {1, 3, 8, 0, 0, 1, 3, 8, 0, 0, 0})},
        {"missed 10086", callerId(0x32, {1, 0, 0, 8, 6})},
        {"phonecall 123", {0xA5, 0x34, 0x07, 0x01, 0x02, 0x03, 0x55}},
        {"hangup", {0xA5, 0x14, 0x04, 0x55}},
        {"hangup19", {0xA5, 0x19, 0x04, 0x55}},
        {"offhook", {0xA5, 0x18, 0x04, 0x55}},
        {"recstart", {0xA5, 0xA0, 0x04, 0x55}},
        {"recstop", {0xA5, 0xA1, 0x04, 0x55}},
        {"autorec on", {0xA5, 0xAB, 0x04, 0x55}},
        {"autorec off", {0xA5, 0xAC, 0x04, 0x55}},
        {"version V1.2", {0xA5, 0x91, 0x08, 'V', '1', '.', '2', 0x55}},
        {"raw 00 a5 01", {0x00, 0xA5, 0x01}},
    };
    for (const auto& c : cases) {
        const size_t from = LineCount();
        // The command's bytes must reach port A exactly, and the simulator's own TX line must show
        // the same hex.
        EXPECT_EQ(Command(c.command, c.frame.size()), c.frame) << c.command;
        EXPECT_GE(WaitLine("TX ", from), 0);
        const std::string tx = Line(WaitLine("TX ", from));
        // Skips "TX " and the field after it; the rest of the line is the hex dump.
        EXPECT_EQ(tx.substr(tx.find(' ', 3) + 1), HexBytes(c.frame)) << c.command;
    }
}

TEST_F(SimulatedBox, RefusesBadCommands) {
    // Each bad command must print ERR and must not print OK. This covers missing or out-of-range
    // arguments, non-digits, an unknown verb, bad hex, a negative duration and an unknown setting.
    for (const char* bad : {"hello", "hello 256", "incoming 12a", "incoming", "frobnicate", "raw A",
                            "autorec maybe", "audio tone -1", "set upgrade-lines x", "set nothing on"}) {
        const size_t from = LineCount();
        sim_->Post(bad);
        EXPECT_GE(WaitLine("ERR ", from), 0) << bad;
        EXPECT_FALSE(HasLine("OK ", from)) << bad;
    }
}

TEST_F(SimulatedBox, EchoesStoredPrefixAndAreaCodeAsDigits) {
    const std::vector<std::pair<Bytes, Bytes>> cases = {
        {{0xA5, 0x50, 0x06, '8', '9', 0x55}, {0xA5, 0x54, 0x06, 0x08, 0x09, 0x55}},
        {{0xA5, 0x50, 0x05, 0x00, 0x55}, {0xA5, 0x54, 0x05, 0x00, 0x55}},
        {{0xA5, 0x60, 0x07, '0', '1', '0', 0x55}, {0xA5, 0x64, 0x07, 0x00, 0x01, 0x00, 0x55}},
        {{0xA5, 0x60, 0x05, 0x00, 0x55}, {0xA5, 0x64, 0x05, 0x00, 0x55}},
    };
    // The box echoes ASCII digits back as raw digit values, keeping LEN unchanged. A single 0x00
    // is echoed as is. Each received frame must also be printed as an RX line.
    for (const auto& [asked, answer] : cases) {
        const size_t from = LineCount();
        EXPECT_EQ(Answer(asked, answer.size()), answer) << HexBytes(asked);
        const int rx = WaitLine("RX ", from);
        ASSERT_GE(rx, 0);
        EXPECT_NE(Line(rx).find(HexBytes(asked)), std::string::npos);
    }
}

TEST_F(SimulatedBox, AnswersAutoRecordAndVersionQueries) {
    // With default settings each query gets one answer. After "set autorec-refuse on" the same
    // queries get different answers.
    EXPECT_EQ(Answer({0xA5, 0xA2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xA4, 0x04, 0x55}));
    EXPECT_EQ(Answer({0xA5, 0xA3, 0x04, 0x55}, 4), (Bytes{0xA5, 0xA6, 0x04, 0x55}));
    Command("set autorec-refuse on", 0);
    EXPECT_EQ(Answer({0xA5, 0xA2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xA5, 0x04, 0x55}));
    EXPECT_EQ(Answer({0xA5, 0xA3, 0x04, 0x55}, 4), (Bytes{0xA5, 0xA7, 0x04, 0x55}));
    // The reply is built from the version string in the options: 7 characters plus 4 give LEN 0x0B
    // and 11 bytes.
    EXPECT_EQ(Answer({0xA5, 0x90, 0x04, 0x55}, 11),
              (Bytes{0xA5, 0x91, 0x0B, 'S', 'I', 'M', '-', '1', '.', '0', 0x55}));
}

TEST_F(SimulatedBox, FramesThatNeedNoAnswerAreOnlyPrinted) {
    const size_t from = LineCount();
    // Two frames arrive in one write, so the simulator has to split them by their own LEN bytes.
    ASSERT_TRUE(portA_.Write(Bytes{0xA5, 0x83, 0x04, 0x55, 0xA5, 0x63, 0x04, 0x55}).ok());
    EXPECT_GE(WaitLine("RX ", from), 0);
    // Searches again past the first RX line to find the second frame's.
    const int second = WaitLine("RX ", static_cast<size_t>(WaitLine("RX ", from)) + 1);
    ASSERT_GE(second, 0);
    EXPECT_NE(Line(second).find("A5 63 04 55"), std::string::npos);
    EXPECT_FALSE(HasLine("TX ", from));  // an answer would have been sent right after its RX line
}

TEST_F(SimulatedBox, UpgradeHandshakeWithTheImageKnown) {
    const std::string image = dir_.file("fw.txt");
    // An image of three lines, 5, 4 and 2 bytes long. The middle line has the same bytes as the
    // handshake frame.
    std::ofstream(image) << "0102030405\r\n"
                         << "A5B20455\r\n"
                         << "FFEE\r\n";
    Command("set upgrade-file " + image, 0);
    const size_t from = LineCount();
    // The handshake frame starts upgrade mode and gets its own answer.
    EXPECT_EQ(Answer({0xA5, 0xB2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xB9, 0x04, 0x55}));
    // The lines go out back to back, as the send thread writes them.
    EXPECT_EQ(Answer({0x01, 0x02, 0x03, 0x04, 0x05, 0xA5, 0xB2, 0x04, 0x55, 0xFF, 0xEE}, 4),
              (Bytes{0xA5, 0xB6, 0x04, 0x55}));
    // In upgrade mode the bytes are split by the image's line lengths and printed as RXRAW, not
    // parsed as frames.
    const int first = WaitLine("RXRAW ", from);
    ASSERT_GE(first, 0);
    EXPECT_NE(Line(first).find(" 01 02 03 04 05"), std::string::npos);
    const int second = WaitLine("RXRAW ", static_cast<size_t>(first) + 1);
    ASSERT_GE(second, 0);
    // A5 B2 04 55 arrives as raw line two, not as a second handshake.
    EXPECT_NE(Line(second).find(" A5 B2 04 55"), std::string::npos)
        << "a line that looks like a frame is a line";
    EXPECT_FALSE(HasLine("UPGRADE MISMATCH", from));
}

TEST_F(SimulatedBox, UpgradeFailsOnCommandAndReportsWrongLines) {
    const std::string image = dir_.file("fw.txt");
    std::ofstream(image) << "0102\r\n0304\r\n";
    Command("set upgrade-file " + image, 0);
    Command("set upgrade-result fail", 0);
    const size_t from = LineCount();
    EXPECT_EQ(Answer({0xA5, 0xB2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xB9, 0x04, 0x55}));
    EXPECT_EQ(Answer({0x01, 0x02, 0x03, 0x09}, 4), (Bytes{0xA5, 0xB8, 0x04, 0x55}));
    EXPECT_EQ(Line(WaitLine("UPGRADE MISMATCH", from)), "UPGRADE MISMATCH 2");

    // Without an image, the answer waits for the command.
    Command("set upgrade-file", 0);
    // With the image path cleared the simulator cannot check lines. It prints what arrives and
    // answers only when "upgrade-done ok" is posted.
    EXPECT_EQ(Answer({0xA5, 0xB2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xB9, 0x04, 0x55}));
    ASSERT_TRUE(portA_.Write(Bytes{0x10, 0x20}).ok());
    EXPECT_GE(WaitLine("RXRAW ", from), 0);
    // The answer to upgrade-done is the same 4 bytes as a successful check with an image.
    EXPECT_EQ(Command("upgrade-done ok", 4), (Bytes{0xA5, 0xB6, 0x04, 0x55}));
    // Out of upgrade mode, frames are frames again.
    EXPECT_EQ(Answer({0xA5, 0xA2, 0x04, 0x55}, 4), (Bytes{0xA5, 0xA4, 0x04, 0x55}));
}

TEST_F(SimulatedBox, PlaysAudioOnPortBInRealTime) {
    const size_t from = LineCount();
    // The command takes a duration in seconds and a frequency in hertz. Port B must deliver 0.05 ×
    // 16000 = 800 samples.
    sim_->Post("audio tone 0.05 1000");
    const Bytes audio = test::ReadBytes(portB_.fd(), 800);
    ASSERT_EQ(audio.size(), 800u);  // 50 ms at 16 kHz, 8 bits
    EXPECT_EQ(Line(WaitLine("AUDIO DONE", from)), "AUDIO DONE 800");
    // A 1 kHz tone: 16 samples per period around the 128 midpoint.
    EXPECT_EQ(audio[0], 128);
    // With an amplitude of 100 around 128, the quarter-period sample is 228 and the three-quarter
    // sample is 28.
    EXPECT_EQ(audio[4], 228);
    EXPECT_EQ(audio[12], 28);
    EXPECT_EQ(audio[16], 128);
}

TEST_F(SimulatedBox, UnplugHangsUpAndReplugComesBackOnNewLinks) {
    const std::string oldA = sim_->PortPath(0);
    Command("unplug", 0);
    // Unplugging removes the link and clears the port path. Reads on the still-open ports report
    // the port as gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sim_->LinkPath(0))));
    EXPECT_EQ(sim_->PortPath(0), "");
    StopSignal stop;
    uint8_t buf[8];
    EXPECT_EQ(portA_.Read(stop, buf).kind, ReadOutcome::kGone);
    EXPECT_EQ(portB_.Read(stop, buf).kind, ReadOutcome::kGone);

    const size_t from = LineCount();
    // After replug the PORT and READY lines and the link point at new terminals. The old
    // descriptors are closed and both ports reopened through the links before a command is tried.
    sim_->Post("replug");
    ASSERT_GE(WaitLine("OK replug", from), 0);
    EXPECT_EQ(Line(WaitLine("PORT A", from)), "PORT A " + sim_->PortPath(0));
    EXPECT_GE(WaitLine("READY", from), 0);
    EXPECT_EQ(std::filesystem::read_symlink(sim_->LinkPath(0)), sim_->PortPath(0));
    portA_.Close();
    portB_.Close();
    OpenPorts();
    EXPECT_EQ(Command("hello 1", 5), (Bytes{0xA5, 0x82, 0x05, 0x01, 0x55}));
}

TEST(SimulatedBoxProgram, QuitsAtTheEndOfItsInput) {
    // The tool's loop over a command descriptor: every line answered, end of input ends it.
    int fds[2];
    // A pipe feeds commands through a descriptor. Closing the write end marks the end of input,
    // which makes Run return 0.
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> lines;
    // This instance has a single port and an empty link folder, so only a PORT A line on a real
    // terminal comes before READY.
    BoxSimulator sim({1, "", "SIM-1.0"}, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(sim.Start().ok());
    const std::string input = "ping\nhello 2\nbogus";  // the last line has no newline
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    EXPECT_EQ(sim.Run(fds[0]), 0);
    ::close(fds[0]);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("PORT A /dev/pts/", 0), 0u);
    EXPECT_EQ(lines[1], "READY");
    EXPECT_EQ(lines[2], "OK ping");
    // A command's frame is printed as TX before its OK line. The final line, which has no newline,
    // is still read and rejected as unknown.
    EXPECT_EQ(lines[3].rfind("TX ", 0), 0u);
    EXPECT_EQ(lines[4], "OK hello 2");
    EXPECT_EQ(lines.back(), "ERR unknown command bogus");
}

}  // namespace
}  // namespace tvk

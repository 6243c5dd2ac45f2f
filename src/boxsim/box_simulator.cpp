/*
 * Simulates the dialer box from a single loop: Run polls a stop signal, a posted-command signal,
 * an optional command descriptor, the master sides of ports A and B and an audio timer, and
 * handles whatever is ready in a fixed order. Command lines, whether read from the descriptor or
 * queued by Post, pass through Execute and Dispatch, which send frames on port A or change
 * settings and print OK or ERR. Bytes the program writes on port A become SMS chunks cut by
 * length, frames cut by the FrameCutter and answered by OnFrame, or, after a B2 frame, upgrade
 * lines checked against the image. Audio goes to port B one chunk per timer tick, and Plug and
 * Unplug open and close the ports and their links. Besides the stop signal, other threads touch
 * only the port paths and the posted queue, each under its own mutex.
 */
#include "boxsim/box_simulator.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "boxsim/sim_frames.h"
#include "common/hexdump.h"
#include "common/text.h"
#include "device/firmware_image.h"

namespace tvk::boxsim {

namespace {

// Indexed by port number: 0 is A, 1 is B.
constexpr const char* kPortNames[2] = {"A", "B"};
constexpr const char* kLinkNames[2] = {"portA", "portB"};
// One 62-byte chunk of 16 kHz audio lasts 3.875 ms.
constexpr long kChunkNanos =
    1'000'000'000L / BoxSimulator::kAudioRate * static_cast<long>(BoxSimulator::kAudioChunk);

// Returns the first word and the rest with its leading blanks removed; for example "  set
// auto-answer on" gives {"set", "auto-answer on"}, and a blank line gives two empty strings.
std::pair<std::string, std::string> SplitWord(const std::string& line) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    const auto end = line.find_first_of(" \t", start);
    if (end == std::string::npos)
        return {line.substr(start), {}};
    // Blanks at the end of the rest are kept, which is why Execute trims the line before splitting
    // it.
    const auto rest = line.find_first_not_of(" \t", end);
    return {line.substr(start, end - start), rest == std::string::npos ? std::string() : line.substr(rest)};
}

// Strips trailing CR, spaces and tabs, so lines ending in CRLF are handled like lines ending in
// LF.
std::string TrimEnd(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// A 8-bit unsigned sample stream: 16 kHz mono. WAV files are read from their data chunk.
Result<std::vector<uint8_t>> ReadAudioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{"cannot read " + path};
    // Reads the whole file; anything that is not RIFF/WAVE is returned as raw sample bytes.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
        std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE")) {
        // Walks the chunks after the 12-byte header; each chunk is a 4-byte id followed by a
        // little-endian 4-byte size.
        for (size_t at = 12; at + 8 <= bytes.size();) {
            const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                                  static_cast<uint32_t>(bytes[at + 7]) << 24;
            if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, "data")) {
                const size_t begin = at + 8;
                // A data chunk whose size runs past the end of the file is clipped to the bytes
                // that are actually present.
                const size_t end = std::min(bytes.size(), begin + size);
                return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
            }
            // Chunks are padded to an even size; for example a "fmt " chunk of size 16 at offset
            // 12 puts the next chunk at 36.
            at += 8 + size + (size & 1);
        }
        return Error{"no data chunk in " + path};
    }
    return bytes;
}

}  // namespace

BoxSimulator::BoxSimulator(BoxSimulatorOptions options, Output output)
    : options_(std::move(options)), output_(std::move(output)), versionText_(options_.versionText) {
    // The timer is nonblocking, so OnAudioTick's read fails instead of waiting when no expiry is
    // pending; Start refuses to run if the descriptor could not be created.
    timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
}

BoxSimulator::~BoxSimulator() {
    // Unplugging removes the links, so none is left pointing at a closed pty.
    if (plugged_)
        Unplug();
}

std::string BoxSimulator::Stamp() const {
    using namespace std::chrono;
    // Milliseconds since construction, used as the <ms> field of RX, TX, RXRAW and RXB lines.
    return std::to_string(duration_cast<milliseconds>(steady_clock::now() - start_).count());
}

void BoxSimulator::Print(const std::string& line) const {
    if (output_)
        output_(line);
}

std::string BoxSimulator::PortPath(int index) const {
    // Locked because PortPath may be called from any thread while Plug and Unplug rewrite the
    // paths on the loop thread; any index other than 0 or 1 gives an empty path.
    std::lock_guard lock(pathMutex_);
    return index == 0 || index == 1 ? portPaths_[index] : std::string();
}

std::string BoxSimulator::LinkPath(int index) const {
    // Also returns empty for port B when only one port is configured.
    if (options_.linkDir.empty() || index < 0 || index >= options_.ports)
        return {};
    return (std::filesystem::path(options_.linkDir) / kLinkNames[index]).string();
}

void BoxSimulator::Post(std::string command) {
    {
        std::lock_guard lock(postMutex_);
        // The command is queued before the signal is raised, so when the loop wakes it always
        // finds the command.
        posted_.push_back(std::move(command));
    }
    postSignal_.Signal();
}

void BoxSimulator::Stop() {
    stop_.Signal();
}

Result<bool> BoxSimulator::Start() {
    if (options_.ports != 1 && options_.ports != 2)
        return Error{"ports must be 1 or 2"};
    // Checked here because the constructor cannot report failure.
    if (!timer_ || !stop_.valid() || !postSignal_.valid())
        return Error{"cannot create the loop's descriptors"};
    if (!options_.linkDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.linkDir, ec);
        if (ec)
            return Error{"cannot create " + options_.linkDir + ": " + ec.message()};
    }
    return Plug();
}

Result<bool> BoxSimulator::Plug() {
    // If any port fails, Unplug closes the ones already opened and plugged_ stays false.
    for (int i = 0; i < options_.ports; ++i) {
        auto port = PtyPort::Open();
        if (!port) {
            Unplug();
            return Error{port.error()};
        }
        ports_[i] = std::move(*port);
        if (!options_.linkDir.empty()) {
            if (auto linked = PointLink(LinkPath(i), ports_[i].slavePath()); !linked) {
                Unplug();
                return Error{linked.error()};
            }
        }
    }
    {
        // Paths are published only once every port is open, so PortPath never returns a mix of old
        // and new ports.
        std::lock_guard lock(pathMutex_);
        for (int i = 0; i < options_.ports; ++i)
            portPaths_[i] = ports_[i].slavePath();
    }
    plugged_ = true;
    // Drops any partial frame from the previous connection; a replug also leaves upgrade mode.
    cutter_.Reset();
    upgrading_ = false;
    for (int i = 0; i < options_.ports; ++i)
        Print(std::string("PORT ") + kPortNames[i] + " " + ports_[i].slavePath());
    Print("READY");
    return true;
}

void BoxSimulator::Unplug() {
    // Prints AUDIO STOPPED and disarms the timer before port B disappears.
    if (audio_.active)
        StopAudio("STOPPED");
    // The links go first, so a program that notices the hang-up finds no port behind them.
    for (int i = 0; i < options_.ports; ++i) {
        if (!options_.linkDir.empty())
            RemoveLink(LinkPath(i));
        ports_[i].Close();
    }
    // plugged_ is cleared last, and from then on Run stops polling the port descriptors.
    std::lock_guard lock(pathMutex_);
    portPaths_[0].clear();
    portPaths_[1].clear();
    plugged_ = false;
}

Result<bool> BoxSimulator::Send(std::span<const uint8_t> frame) {
    if (!plugged_)
        return Error{"unplugged"};
    size_t done = 0;
    while (done < frame.size()) {
        // The master is nonblocking: a full pty buffer gives EAGAIN, which is reported as an error
        // rather than waited on.
        const ssize_t n = ::write(ports_[0].master(), frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return Error{std::string("port A is full or closed: ") + ErrnoText(errno)};
        }
    }
    // TX is logged only after the whole frame has been written.
    Print("TX " + Stamp() + " " + HexBytes(frame));
    return true;
}

void BoxSimulator::OnPortA(std::span<const uint8_t> bytes) {
    // Outside upgrade mode, every byte goes through OnPortAByte one at a time.
    if (!upgrading_) {
        for (const uint8_t b : bytes)
            OnPortAByte(b);
        return;
    }
    // Upgrade data are lines of bytes without a frame end, written back to back.
    if (upgradeImage_.empty()) {
        // Without the image the line breaks are unknown: one read counts as one line.
        Print("RXRAW " + Stamp() + " " + HexBytes(bytes));
        ++upgradeSeen_;
    } else {
        // With the image each line is cut out by its length and compared.
        const int lines = static_cast<int>(upgradeImage_.size());
        auto skipEmpty = [&] {  // an empty line is written as nothing at all
            while (upgradeSeen_ < lines && upgradeImage_[static_cast<size_t>(upgradeSeen_)].empty())
                ++upgradeSeen_;
        };
        // Covers empty lines at the start of the image, before any byte has arrived.
        skipEmpty();
        for (const uint8_t b : bytes) {
            if (upgradeSeen_ >= lines) {
                // Bytes after the last expected line are gathered and logged as one RXRAW line per
                // read.
                upgradeExtra_.push_back(b);
                continue;
            }
            upgradeLine_.push_back(b);
            const auto& expected = upgradeImage_[static_cast<size_t>(upgradeSeen_)];
            if (upgradeLine_.size() < expected.size())
                continue;
            Print("RXRAW " + Stamp() + " " + HexBytes(upgradeLine_));
            if (upgradeLine_ != expected)
                Print("UPGRADE MISMATCH " + std::to_string(upgradeSeen_ + 1));
            upgradeLine_.clear();
            ++upgradeSeen_;
            skipEmpty();
        }
        if (!upgradeExtra_.empty()) {
            Print("RXRAW " + Stamp() + " " + HexBytes(upgradeExtra_));
            upgradeExtra_.clear();
        }
    }
    // A nonzero upgrade-lines setting wins over the image's line count; when both are 0, wanted is
    // 0 and the simulator waits for an "upgrade-done" command.
    const int wanted = upgradeLines_ > 0 ? upgradeLines_ : static_cast<int>(upgradeImage_.size());
    // Checked once per read, after all of its bytes have been logged.
    if (wanted > 0 && upgradeSeen_ >= wanted) {
        upgrading_ = false;
        if (auto sent = Send(MakeFrame(upgradeFails_ ? 0xB8 : 0xB6)); !sent)
            Print("ERR " + sent.error());
    }
}

// SMS chunks for the phone (A6 01/02 part LEN hex) carry no end byte: they are cut by their
// length. Everything else goes through the frame cutter, as the box does.
void BoxSimulator::OnPortAByte(uint8_t b) {
    // An 0xA6 starts an SMS candidate only between frames; while the cutter holds a partial frame,
    // 0xA6 is just a byte inside that frame.
    if (smsChunk_.empty() && cutter_.Pending() == 0 && b == 0xA6) {
        smsChunk_.push_back(b);
        return;
    }
    // Not an SMS chunk after all, so the held 0xA6 and this byte are fed to the cutter together as
    // the start of an ordinary frame.
    if (smsChunk_.size() == 1 && b != 0x01 && b != 0x02) {  // a phone dial frame, A6 03 ...
        const uint8_t pending[2] = {0xA6, b};
        smsChunk_.clear();
        for (const auto& frame : cutter_.Feed(pending))
            OnFrame(frame);
        return;
    }
    if (!smsChunk_.empty()) {
        smsChunk_.push_back(b);
        // Byte 3 is the length of the whole chunk, header included; for example A6 02 02 0C
        // followed by 8 hex characters is complete at 12 bytes, and a length under 4 ends the
        // chunk at its header.
        if (smsChunk_.size() >= 4 && smsChunk_.size() >= std::max<size_t>(smsChunk_[3], 4)) {
            OnSmsChunk(smsChunk_);
            smsChunk_.clear();
        }
        return;
    }
    const uint8_t one[1] = {b};
    for (const auto& frame : cutter_.Feed(one))
        OnFrame(frame);
}

// Byte 1 selects number (01) or body (02); byte 2 is 02 on the last part; the text is ASCII hex
// starting at byte 4.
void BoxSimulator::OnSmsChunk(const std::vector<uint8_t>& chunk) {
    Print("RX " + Stamp() + " " + HexBytes(chunk));
    // Four hex characters per UTF-16 unit.
    const std::string hex(chunk.begin() + 4, chunk.end());
    // For example, "00480069" adds 'H' and 'i'; fewer than four characters left at the end are
    // ignored.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        smsText_.push_back(static_cast<char16_t>(std::strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
    // Parts accumulate in smsText_ across chunks and are printed and cleared only at the last
    // part.
    if (chunk[2] == 0x02) {  // the last part
        Print(std::string(chunk[1] == 0x01 ? "SMS NUMBER " : "SMS BODY ") + Utf16ToUtf8(smsText_));
        smsText_.clear();
    }
}

void BoxSimulator::OnFrame(const std::vector<uint8_t>& frame) {
    Print("RX " + Stamp() + " " + HexBytes(frame));
    // With auto-answer off, frames are only logged; frames not starting with 0xA5 are never
    // answered.
    if (!autoAnswer_ || frame[0] != 0xA5)
        return;
    // The payload lies between the length byte at index 2 and the end byte.
    const std::span<const uint8_t> text(frame.begin() + 3, frame.end() - 1);
    std::vector<uint8_t> answer;
    switch (frame[1]) {
        case 0x50:  // store the outside-line prefix
            answer = MakeFrame(0x54, EchoDigits(text));
            break;
        case 0x60:  // store the local area code
            answer = MakeFrame(0x64, EchoDigits(text));
            break;
        case 0xA2:  // automatic recording on
            answer = MakeFrame(autoRecordRefuse_ ? 0xA5 : 0xA4);
            break;
        case 0xA3:  // automatic recording off
            answer = MakeFrame(autoRecordRefuse_ ? 0xA7 : 0xA6);
            break;
        case 0x90: {  // firmware version
            const std::vector<uint8_t> version(versionText_.begin(), versionText_.end());
            answer = MakeFrame(0x91, version);
            break;
        }
        case 0xB2:  // enter upgrade mode
            // Set before the B9 answer is sent, so whatever the program writes next on port A is
            // treated as upgrade data.
            upgrading_ = true;
            upgradeSeen_ = 0;
            upgradeLine_.clear();
            answer = MakeFrame(0xB9);
            break;
        default:
            // Unknown codes are logged but not answered.
            return;
    }
    if (auto sent = Send(answer); !sent)
        Print("ERR " + sent.error());
}

void BoxSimulator::StopAudio(const char* how) {
    // The written count includes only bytes port B accepted, which can be fewer than the samples
    // played.
    Print(std::string("AUDIO ") + how + " " + std::to_string(audio_.written));
    // Resetting audio_ frees the samples and clears active, so Run stops polling the timer.
    audio_ = Audio{};
    const itimerspec off{};
    ::timerfd_settime(timer_.get(), 0, &off, nullptr);
}

void BoxSimulator::OnAudioTick() {
    uint64_t ticks = 0;
    // A read that fails (no expiry pending) or a tick that arrives after StopAudio is ignored.
    if (::read(timer_.get(), &ticks, sizeof ticks) != sizeof ticks || !audio_.active)
        return;
    // Several ticks at once mean the loop fell behind; one chunk per tick catches up.
    for (uint64_t t = 0; t < ticks && audio_.offset < audio_.samples.size(); ++t) {
        const size_t n = std::min(kAudioChunk, audio_.samples.size() - audio_.offset);
        const ssize_t w = ::write(ports_[1].master(), audio_.samples.data() + audio_.offset, n);
        // A program that does not read port B loses audio, as with the real box.
        if (w > 0)
            audio_.written += static_cast<size_t>(w);
        // The offset moves forward even after a short or failed write, so unread audio is dropped
        // rather than delayed.
        audio_.offset += n;
    }
    // Example: a 1 s tone of 16000 samples takes 258 full chunks plus a 4-byte tail, which is 259
    // ticks, about 1.004 s.
    if (audio_.offset >= audio_.samples.size())
        StopAudio("DONE");
}

Result<std::string> BoxSimulator::StartAudio(const std::string& args) {
    if (options_.ports < 2)
        return Error{"no port B"};
    if (!plugged_)
        return Error{"unplugged"};
    auto [kind, rest] = SplitWord(args);
    std::vector<uint8_t> samples;
    if (kind == "tone") {
        auto [secondsText, hzText] = SplitWord(rest);
        char* end = nullptr;
        const double seconds = std::strtod(secondsText.c_str(), &end);
        // The !(seconds > 0) form also rejects NaN; seconds must be greater than 0 and at most
        // 3600.
        if (secondsText.empty() || *end != '\0' || !(seconds > 0) || seconds > 3600)
            return Error{"bad seconds"};
        double hz = 440;
        if (!hzText.empty()) {
            hz = std::strtod(hzText.c_str(), &end);
            // The frequency must lie below 8000 Hz, half the sample rate.
            if (*end != '\0' || !(hz > 0) || hz >= kAudioRate / 2)
                return Error{"bad frequency"};
        }
        // The sample count is truncated; for example 0.5 s gives 8000 samples, and a very short
        // tone can give 0, which is rejected below as "no audio".
        samples.resize(static_cast<size_t>(seconds * kAudioRate));
        for (size_t i = 0; i < samples.size(); ++i) {
            const double v = std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kAudioRate);
            // Samples stay between 28 and 228 around the midpoint 128.
            samples[i] = static_cast<uint8_t>(std::lround(128 + 100 * v));
        }
    } else if (kind == "file") {
        // The path is the whole rest of the line, so it may contain spaces.
        auto read = ReadAudioFile(rest);
        if (!read)
            return Error{read.error()};
        samples = std::move(*read);
    } else {
        return Error{"audio tone SECONDS [HZ] | audio file PATH"};
    }
    if (samples.empty())
        return Error{"no audio"};
    if (audio_.active)
        StopAudio("STOPPED");
    audio_.samples = std::move(samples);
    audio_.active = true;
    // The first chunk goes out one period after arming, then one every 3.875 ms.
    const itimerspec every{{0, kChunkNanos}, {0, kChunkNanos}};
    if (::timerfd_settime(timer_.get(), 0, &every, nullptr) != 0)
        return Error{"cannot arm the audio timer"};
    // An empty string is the success value; Execute prints OK for it.
    return std::string();
}

Result<std::string> BoxSimulator::Set(const std::string& args) {
    auto [name, value] = SplitWord(args);
    // The flag changes only when the value is exactly "on" or "off".
    auto onOff = [&](bool& flag) -> Result<std::string> {
        if (value != "on" && value != "off")
            return Error{"set " + name + " on|off"};
        flag = value == "on";
        return std::string();
    };
    if (name == "autorec-refuse")
        return onOff(autoRecordRefuse_);
    if (name == "auto-answer")
        return onOff(autoAnswer_);
    if (name == "version-text") {
        // Taken verbatim, even when empty; the 0x91 answer then has an empty payload.
        versionText_ = value;
        return std::string();
    }
    if (name == "upgrade-result") {
        if (value != "ok" && value != "fail")
            return Error{"set upgrade-result ok|fail"};
        upgradeFails_ = value == "fail";
        return std::string();
    }
    if (name == "upgrade-file") {
        // An empty path forgets the image, so the upgrade falls back to one line per read.
        if (value.empty()) {
            upgradeImage_.clear();
            return std::string();
        }
        auto image = ReadUpgradeImage(value);
        if (!image)
            return Error{image.error()};
        upgradeImage_ = std::move(*image);
        return std::string();
    }
    if (name == "upgrade-lines") {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // Accepts 0 to 1,000,000; 0 means "use the image's line count".
        if (value.empty() || *end != '\0' || n < 0 || n > 1'000'000)
            return Error{"set upgrade-lines N"};
        upgradeLines_ = static_cast<int>(n);
        return std::string();
    }
    return Error{"unknown setting " + name};
}

Result<std::string> BoxSimulator::Dispatch(const std::string& verb, const std::string& args) {
    // Turns Send's Result<bool> into the Result<std::string> that Dispatch returns.
    auto send = [&](std::vector<uint8_t> frame) -> Result<std::string> {
        auto sent = Send(frame);
        if (!sent)
            return Error{sent.error()};
        return std::string();
    };
    // Validates the number once and passes its digits to the frame builder for each verb.
    auto number = [&](auto build) -> Result<std::string> {
        auto digits = NumberDigits(args);
        if (!digits)
            return Error{digits.error()};
        if (digits->size() > 40)
            return Error{"number too long"};
        return send(build(*digits));
    };
    // Verbs whose frame is just a code with no payload.
    static const std::pair<const char*, uint8_t> kSimple[] = {
        {"hangup", 0x14}, {"hangup19", 0x19}, {"offhook", 0x18}, {"recstart", 0xA0}, {"recstop", 0xA1}};
    for (const auto& [name, code] : kSimple) {
        if (verb == name)
            return send(MakeFrame(code));
    }
    if (verb == "hello") {
        auto status = ParseByte(args);
        if (!status)
            return Error{"hello STATUS (0-255, or 0x hex)"};
        const uint8_t payload[] = {*status};
        return send(MakeFrame(0x82, payload));
    }
    if (verb == "incoming")
        return number([](const auto& d) { return CallerIdFrame(0x30, d); });
    if (verb == "missed")
        return number([](const auto& d) { return CallerIdFrame(0x32, d); });
    if (verb == "phonecall")
        return number([](const auto& d) { return MakeFrame(0x34, d); });
    if (verb == "autorec") {
        if (args != "on" && args != "off")
            return Error{"autorec on|off"};
        return send(MakeFrame(args == "on" ? 0xAB : 0xAC));
    }
    if (verb == "version") {
        if (args.empty() || args.size() > 59)
            return Error{"version TEXT (1-59 bytes)"};
        return send(MakeFrame(0x91, std::vector<uint8_t>(args.begin(), args.end())));
    }
    if (verb == "raw") {
        auto bytes = ParseHex(args);
        if (!bytes)
            return Error{bytes.error()};
        return send(*bytes);
    }
    if (verb == "audio")
        return StartAudio(args);
    if (verb == "upgrade-done") {
        if (args != "ok" && args != "fail")
            return Error{"upgrade-done ok|fail"};
        // Leaves upgrade mode even if it was never entered, then sends B6 or B8.
        upgrading_ = false;
        return send(MakeFrame(args == "ok" ? 0xB6 : 0xB8));
    }
    if (verb == "set")
        return Set(args);
    if (verb == "unplug") {
        if (!plugged_)
            return Error{"already unplugged"};
        Unplug();
        return std::string();
    }
    if (verb == "replug") {
        // Replug works from either state; Plug opens new ptys, so the paths change.
        if (plugged_)
            Unplug();
        auto plugged = Plug();
        if (!plugged)
            return Error{plugged.error()};
        return std::string();
    }
    if (verb == "quit") {
        // The loop checks quit_ between commands and between iterations; this command still gets
        // its OK.
        quit_ = true;
        return std::string();
    }
    // Does nothing, so its OK shows that every command queued before it has been handled.
    if (verb == "ping")
        return std::string();
    return Error{"unknown command " + verb};
}

void BoxSimulator::Execute(const std::string& raw) {
    const std::string line = TrimEnd(raw);
    auto [verb, args] = SplitWord(line);
    // Blank lines get no answer at all.
    if (verb.empty())
        return;
    auto done = Dispatch(verb, args);
    if (done) {
        // Echoes the line minus its leading blanks; the verb is non-empty, so a non-blank
        // character exists.
        Print("OK " + line.substr(line.find_first_not_of(" \t")));
    } else {
        Print("ERR " + done.error());
    }
}

int BoxSimulator::Run(int commandFd) {
    std::string input;
    bool inputOpen = commandFd >= 0;
    while (!quit_) {
        // The set is rebuilt on each pass because plugged_ and the audio state change; a
        // descriptor of -1 is skipped by poll.
        enum { kStop, kPost, kInput, kPortA, kPortB, kTimer, kCount };
        std::array<pollfd, kCount> fds{};
        fds[kStop] = {stop_.fd(), POLLIN, 0};
        fds[kPost] = {postSignal_.fd(), POLLIN, 0};
        fds[kInput] = {inputOpen ? commandFd : -1, POLLIN, 0};
        fds[kPortA] = {plugged_ ? ports_[0].master() : -1, POLLIN, 0};
        fds[kPortB] = {plugged_ && options_.ports == 2 ? ports_[1].master() : -1, POLLIN, 0};
        fds[kTimer] = {audio_.active ? timer_.get() : -1, POLLIN, 0};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            Print(std::string("ERR poll: ") + ErrnoText(errno));
            return 1;
        }
        // Stop wins over all other ready sources, including unread input and queued posts.
        if (fds[kStop].revents)
            break;
        if (fds[kPortA].revents & POLLIN) {
            std::array<uint8_t, 4096> buf;
            const ssize_t n = ::read(ports_[0].master(), buf.data(), buf.size());
            if (n > 0)
                OnPortA(std::span(buf.data(), static_cast<size_t>(n)));
        }
        if (plugged_ && (fds[kPortB].revents & POLLIN)) {
            std::array<uint8_t, 4096> buf;
            const ssize_t n = ::read(ports_[1].master(), buf.data(), buf.size());
            if (n > 0)
                Print("RXB " + Stamp() + " " + HexBytes(std::span(buf.data(), static_cast<size_t>(n))));
        }
        if (fds[kTimer].revents)
            OnAudioTick();
        if (fds[kPost].revents) {
            // Cleared before the queue is swapped, so a Post after the swap raises the signal
            // again and is not lost.
            postSignal_.Clear();
            std::vector<std::string> commands;
            {
                std::lock_guard lock(postMutex_);
                commands.swap(posted_);
            }
            for (const auto& c : commands) {
                // Commands after a quit are dropped.
                if (!quit_)
                    Execute(c);
            }
        }
        if (fds[kInput].revents) {
            char buf[4096];
            const ssize_t n = ::read(commandFd, buf, sizeof buf);
            if (n > 0) {
                input.append(buf, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                inputOpen = false;  // end of input ends the simulator, after the last line
                if (!input.empty())
                    input.push_back('\n');
            }
            // Only complete lines run; after a quit the rest of the buffer is left unexecuted.
            for (auto nl = input.find('\n'); nl != std::string::npos && !quit_; nl = input.find('\n')) {
                const std::string line = input.substr(0, nl);
                input.erase(0, nl + 1);
                Execute(line);
            }
            if (!inputOpen)
                quit_ = true;
        }
    }
    return 0;
}

}  // namespace tvk::boxsim

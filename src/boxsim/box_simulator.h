#pragma once
// BoxSimulator: a dialer box on pseudo-terminals, for the end-to-end tests and the program's demo
// mode. It answers the program's frames the way the box does and sends the box's own events on
// command.
//
// Use in-process:
//   BoxSimulator sim({.ports = 2}, [](const std::string& line) { ... });
//   if (auto ok = sim.Start(); !ok) ...;                 // opens the ports, reports PORT/READY
//   std::thread loop([&] { sim.Run(); });               // the loop, until quit or Stop()
//   open sim.PortPath(0) (and PortPath(1)) as the box's serial ports
//   sim.Post("incoming 13800138000");                   // any command of the tool's stdin
//   sim.Stop(); loop.join();
//
// Output lines (each passed to the output callback, on the loop thread; Start's lines on the
// caller's thread):
//   PORT A <path> / PORT B <path>   the slave side of each port, after Start and every replug
//   READY                           the ports are open
//   RX <ms> <HEX>                   a frame the program sent on port A (cut at 0x55 as the box does)
//   RXRAW <ms> <HEX>                upgrade data: one line when the image is known
//                                   ("set upgrade-file"), else one read
//   UPGRADE MISMATCH <n>            line n differs from the image
//   RXB <ms> <HEX>                  bytes the program sent on port B (the box ignores them)
//   SMS NUMBER <text> / SMS BODY <text>  an SMS transfer for the phone, once its last chunk came
//   TX <ms> <HEX>                   a frame the simulator sent on port A
//   OK <command> / ERR <reason>     the answer to each command
//   AUDIO DONE <bytes>              audio finished; AUDIO STOPPED <bytes> when cut short by unplug
// <ms> counts from the simulator's construction.
//
// Commands (stdin of the tool, or Post), each answered "OK <command>" or "ERR <reason>"; frames
// go out on port A and are logged as TX before the OK:
//   hello STATUS            A5 82 05 STATUS 55 (decimal or 0x hex)
//   incoming NUMBER         A5 30 LEN, 8 filler bytes (00), one byte per digit (its value), 55
//   missed NUMBER           A5 32 LEN, 8 filler bytes, digits, 55
//   phonecall NUMBER        A5 34 LEN digits 55
//   hangup | hangup19 | offhook | recstart | recstop     A5 14 | 19 | 18 | A0 | A1, 04 55
//   autorec on|off          A5 AB 04 55 / A5 AC 04 55
//   version TEXT            A5 91 LEN TEXT 55
//   raw HEX...              the bytes as given ("A5 82 05 03 55" or "A5820503 55")
//   audio tone SECONDS [HZ] a sine tone (default 440 Hz), 8-bit unsigned 16 kHz, on port B in
//                           62-byte chunks paced in real time; then AUDIO DONE <bytes>
//   audio file PATH         the same with a file's bytes (a WAV file's data chunk)
//   upgrade-done ok|fail    leave upgrade mode with A5 B6 04 55 / A5 B8 04 55
//   unplug                  links removed, ports closed (the program's reads hang up)
//   replug                  new ports (new paths), links re-pointed, PORT lines and READY again
//   set autorec-refuse on|off   answer A5/A7 instead of A4/A6 to auto-record requests
//   set auto-answer on|off      answer the program's frames at all (default on)
//   set version-text TEXT       what A5 90 is answered with (default SIM-1.0)
//   set upgrade-lines N         answer after N upgrade lines (0: the image's count, or wait)
//   set upgrade-file PATH       the image the program will send (same file format): lines are
//                               cut by its line lengths and compared; empty PATH forgets it
//   set upgrade-result ok|fail  the automatic answer after the last line (B6 or B8)
//   ping                    nothing (a way to wait until earlier commands were handled)
//   quit                    ends the loop (so does the end of stdin)
// Answers to the program's frames: A5 50 (prefix) -> A5 54 with the text's digits as values
// (no digits: one 00); A5 60 (area code) -> A5 64 likewise; A5 A2 -> A5 A4 04 55; A5 A3 ->
// A5 A6 04 55; A5 90 -> A5 91 LEN version 55; A5 B2 -> A5 B9 04 55 and upgrade mode, in which
// everything on port A is upgrade data. Other frames are only logged.
//
// Threads: everything runs on the loop thread except Post, Stop and PortPath. pathMutex_ guards
// portPaths_; postMutex_ guards posted_.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "boxsim/pty_port.h"
#include "common/result.h"
#include "device/frame_cutter.h"
#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

namespace tvk::boxsim {

struct BoxSimulatorOptions {
    int ports = 2;        // 1: port A only; 2: ports A and B (audio)
    std::string linkDir;  // when set: DIR/portA and DIR/portB follow the current ports
    std::string versionText = "SIM-1.0";
};

class BoxSimulator {
  public:
    using Output = std::function<void(const std::string& line)>;
    static constexpr int kAudioRate = 16000;
    static constexpr size_t kAudioChunk = 62;

    BoxSimulator(BoxSimulatorOptions options, Output output);
    ~BoxSimulator();
    BoxSimulator(const BoxSimulator&) = delete;
    BoxSimulator& operator=(const BoxSimulator&) = delete;

    // Opens the ports and reports them (PORT lines, READY).
    Result<bool> Start();
    // Runs the loop until "quit", Stop(), or end of input on `commandFd` (when given). Returns 0.
    int Run(int commandFd = -1);
    // Queues one command line for the loop (any thread).
    void Post(std::string command);
    // Ends Run (any thread).
    void Stop();
    // The slave path of port 0 (A) or 1 (B); empty while unplugged or absent (any thread).
    std::string PortPath(int index) const;
    // DIR/portA or DIR/portB when linking, else empty.
    std::string LinkPath(int index) const;

  private:
    struct Audio {
        std::vector<uint8_t> samples;
        size_t offset = 0;
        size_t written = 0;
        bool active = false;
    };

    Result<bool> Plug();
    void Unplug();
    void Execute(const std::string& line);
    Result<std::string> Dispatch(const std::string& verb, const std::string& args);
    Result<std::string> Set(const std::string& args);
    Result<std::string> StartAudio(const std::string& args);
    void OnPortA(std::span<const uint8_t> bytes);
    void OnFrame(const std::vector<uint8_t>& frame);
    void OnPortAByte(uint8_t b);
    void OnSmsChunk(const std::vector<uint8_t>& chunk);
    void OnAudioTick();
    void StopAudio(const char* how);
    Result<bool> Send(std::span<const uint8_t> frame);
    void Print(const std::string& line) const;
    std::string Stamp() const;

    const BoxSimulatorOptions options_;
    const Output output_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

    // Loop thread.
    PtyPort ports_[2];
    FrameCutter cutter_;
    std::vector<uint8_t> smsChunk_;  // an SMS chunk being received (no end byte: cut by length)
    std::u16string smsText_;         // the transfer so far, until its last chunk
    bool plugged_ = false;
    bool quit_ = false;
    bool autoAnswer_ = true;
    bool autoRecordRefuse_ = false;
    std::string versionText_;
    bool upgrading_ = false;
    int upgradeLines_ = 0;  // answer after this many lines (0: the image's, or wait for upgrade-done)
    int upgradeSeen_ = 0;
    bool upgradeFails_ = false;                       // answer 0xB8 instead of 0xB6
    std::vector<std::vector<uint8_t>> upgradeImage_;  // the lines expected, when known
    std::vector<uint8_t> upgradeLine_;                // the line being received
    std::vector<uint8_t> upgradeExtra_;
    Audio audio_;
    UniqueFd timer_;

    StopSignal stop_;
    StopSignal postSignal_;
    mutable std::mutex postMutex_;
    std::vector<std::string> posted_;  // guarded by postMutex_
    mutable std::mutex pathMutex_;
    std::string portPaths_[2];  // guarded by pathMutex_
};

}  // namespace tvk::boxsim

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
//   TX <ms> <HEX>                   a frame the simulator sent on port A
//   OK <command> / ERR <reason>     the answer to each command
//   AUDIO DONE <bytes>              audio finished; AUDIO STOPPED <bytes> when cut short by unplug
// <ms> counts from the simulator's construction.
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

#include "common/result.h"
#include "device/frame_cutter.h"
#include "platform/fd_wait.h"
#include "platform/unique_fd.h"
#include "pty_port.h"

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

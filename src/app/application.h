#pragma once
// The process entry shared by the desktop and the headless program: options, logging, the
// folder tree, the single-instance rule and signals, then the hub's life on a message loop.
#include <functional>
#include <memory>
#include <mutex>

#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

class BoxDiscovery;
struct ServerPorts;

// A hand-off from any thread to whatever handler the running loop has set (a later start's
// "show yourself", a signal's "quit"). A request that comes before any handler is set is kept
// and handed to the first handler, so a Ctrl+C during start-up still ends the program.
class Relay {
public:
    void Set(std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        if (handler_ && pending_) {
            pending_ = false;
            handler_();
        }
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
    }
    void Fire() {
        std::lock_guard lock(mutex_);
        if (handler_) {
            handler_();
        } else {
            pending_ = true;
        }
    }

private:
    std::mutex mutex_;
    std::function<void()> handler_;
    bool pending_ = false;
};

// What a runner gets to build its loop, shell and hub with. The runner sets both relays while
// its loop runs (their handlers must only post to the loop) and clears them before it ends.
struct AppContext {
    const AppOptions& options;
    AppFolders folders;
    Relay& showRequest;
    Relay& quitRequest;
};

// Runs the hub until it quits; returns the exit code. The desktop program passes its Qt runner.
using GuiRunner = std::function<int(AppContext&, int& argc, char** argv)>;

int RunApplication(int argc, char** argv, const GuiRunner& gui);
// The boxes the program looks for: the system's, plus a serial box named on the command line
// (or, without one there, in the INI key "[devices] serial=").
std::unique_ptr<BoxDiscovery> MakeBoxDiscovery(const AppOptions& options, const AppFolders& folders);
// The ports of the local HTTP API and the management link: the options, else 8080 and 9090.
ServerPorts ServerPortsFor(const AppOptions& options);
// The headless runner: our own loop, the log as the screen.
int RunHeadless(AppContext& ctx);

}  // namespace tvk

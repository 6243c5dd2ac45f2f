#pragma once
// The process entry shared by the desktop and the headless program: options, logging, the
// folder tree, the single-instance rule and signals, then the hub's life on a message loop.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

// The same hand-off for a text: a tel: or callto: link that a later start passes on. Links that
// come before a handler is set are kept, in order, for the first handler.
class LinkRelay {
  public:
    void Set(std::function<void(const std::string&)> handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        if (!handler_)
            return;
        for (const auto& link : pending_)
            handler_(link);
        pending_.clear();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
    }
    void Fire(const std::string& link) {
        std::lock_guard lock(mutex_);
        if (handler_) {
            handler_(link);
        } else {
            pending_.push_back(link);
        }
    }

  private:
    std::mutex mutex_;
    std::function<void(const std::string&)> handler_;
    std::vector<std::string> pending_;
};

// What a runner gets to build its loop, shell and hub with. The runner sets the relays while
// its loop runs (their handlers must only post to the loop) and clears them before it ends.
// `openLink` is a tel: or callto: link given on the command line (empty without one): the
// desktop program opens its quick-call window for it; headless mode has no window to open.
struct AppContext {
    const AppOptions& options;
    AppFolders folders;
    Relay& showRequest;
    Relay& quitRequest;
    LinkRelay& openRequest;
    std::string openLink;
    // The demo's "another call" (empty outside the demo). Any thread.
    std::function<void()> anotherDemoCall;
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

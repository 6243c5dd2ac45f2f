#pragma once
// Tells the program when a box may have arrived or left, so it rescans only then.
//
// One watcher thread sleeps in poll() on three sources and calls `onChange` when one of them
// reports something relevant (one call per wake-up, however many events came together):
//  - a udev monitor: add/remove of hidraw, tty and usb devices (absent when udevd is not
//    running, as in containers; the other sources still work);
//  - inotify on the folders of configured serial paths: the name being created, deleted or
//    moved (so a symlink that appears or is re-pointed counts). When the folder itself is
//    missing, its nearest existing ancestor is watched until it appears;
//  - an eventfd that Poke() raises, for readers that lost their port.
// A second eventfd stops the thread. Idle, the thread costs nothing.
//
// Threads: the watched paths and the callback are fixed at construction; the inotify watch table
// is built by the constructor and then touched by the watcher thread only.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

struct udev;
struct udev_monitor;

namespace tvk {

class DeviceMonitor {
  public:
    struct Options {
        std::vector<std::string> watchedPaths;
        bool useUdev = true;
    };
    DeviceMonitor(Options options, std::function<void()> onChange);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // Requests one onChange call from the watcher thread (any thread may call it).
    void Poke() const { poke_.Signal(); }
    bool HasUdev() const { return udevMonitor_ != nullptr; }

  private:
    void Run();
    void RebuildWatches();
    bool DrainInotify();  // true when a watched name changed
    bool DrainUdev();     // true when a relevant device was added or removed

    const std::vector<std::string> paths_;
    const std::function<void()> onChange_;
    ::udev* udev_ = nullptr;
    ::udev_monitor* udevMonitor_ = nullptr;
    UniqueFd inotify_;
    StopSignal poke_;
    StopSignal stop_;
    // Watcher thread only: watch descriptor -> names in that folder that matter, and whether the
    // folder is only an ancestor of where the names will live.
    struct Watch {
        std::set<std::string> names;
        bool ancestor = false;
    };
    std::map<int, Watch> watches_;
    std::thread thread_;
};

}  // namespace tvk

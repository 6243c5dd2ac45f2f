/*
 * Watches for serial and USB device changes and calls onChange from one background thread. Changes
 * come from a udev netlink monitor filtered to hidraw, tty and usb, from inotify watches on the
 * folders holding the configured paths, and from a poke event; a stop event ends the thread. Each
 * path is watched in its nearest existing folder, and watches are rebuilt as folders appear or
 * vanish, so a watch moves down toward the real folder. Events from several sources in one wakeup
 * produce a single onChange call.
 */
#include "platform/device_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/inotify.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tvk {

namespace fs = std::filesystem;

namespace {

// Name events report an entry in a watched folder coming or going; self events report the folder
// itself being moved or deleted.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

DeviceMonitor::DeviceMonitor(Options options, std::function<void()> onChange)
    : paths_(std::move(options.watchedPaths)), onChange_(std::move(onChange)) {
    if (options.useUdev) {
        udev_ = udev_new();
        if (udev_)
            udevMonitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (udevMonitor_) {
            for (const char* subsystem : {"hidraw", "tty", "usb"})
                udev_monitor_filter_add_match_subsystem_devtype(udevMonitor_, subsystem, nullptr);
            if (udev_monitor_enable_receiving(udevMonitor_) < 0) {
                // A monitor that cannot receive is released, so Run gives the udev slot fd -1.
                udev_monitor_unref(udevMonitor_);
                udevMonitor_ = nullptr;
            }
        }
        if (!udevMonitor_)
            spdlog::warn("No udev monitor: boxes plugged in later are found only through watched paths");
    }
    if (!paths_.empty()) {
        // Non-blocking, so DrainInotify's read loop ends when the queue is empty instead of
        // waiting.
        inotify_.reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
        if (!inotify_)
            spdlog::warn("Cannot watch the serial paths: {}", ErrnoText(errno));
    }
    // Watches are in place before the constructor returns: a change right after it is seen.
    if (inotify_)
        RebuildWatches();
    if (stop_.valid() && poke_.valid())
        thread_ = std::thread([this] { Run(); });
}

DeviceMonitor::~DeviceMonitor() {
    // Signalled before the join so that Run's poll wakes on the stop slot and returns.
    stop_.Signal();
    if (thread_.joinable())
        thread_.join();
    if (udevMonitor_)
        udev_monitor_unref(udevMonitor_);
    if (udev_)
        udev_unref(udev_);
}

void DeviceMonitor::RebuildWatches() {
    // All old watches are removed first and the set is built again from the paths.
    for (const auto& [wd, w] : watches_)
        inotify_rm_watch(inotify_.get(), wd);
    watches_.clear();
    for (const std::string& text : paths_) {
        // The name as given (a symlink stays a symlink), made absolute.
        fs::path path = fs::absolute(fs::path(text)).lexically_normal();
        fs::path folder = path.parent_path();
        std::string name = path.filename().string();
        bool ancestor = false;
        std::error_code ec;
        // Climbs to the nearest existing folder, keeping the child name on the way: for
        // /dev/serial/by-id/x with by-id missing, /dev/serial is watched for the name by-id. The
        // climb stops at the root, which has no relative path.
        while (!fs::is_directory(folder, ec) && folder.has_relative_path()) {
            name = folder.filename().string();
            folder = folder.parent_path();
            ancestor = true;
        }
        const int wd = inotify_add_watch(inotify_.get(), folder.c_str(), kNameEvents | kSelfEvents);
        if (wd < 0) {
            spdlog::warn("Cannot watch {}: {}", folder.string(), ErrnoText(errno));
            continue;
        }
        // inotify returns the same descriptor for the same folder, so paths in one folder share an
        // entry and their names gather in one set.
        Watch& w = watches_[wd];
        w.names.insert(name);
        w.ancestor = w.ancestor || ancestor;
    }
}

bool DeviceMonitor::DrainInotify() {
    // Aligned for inotify_event records; each header is still copied out with memcpy.
    alignas(inotify_event) std::array<char, 4096> buf;
    bool relevant = false;
    bool rebuild = false;
    for (;;) {
        const ssize_t n = ::read(inotify_.get(), buf.data(), buf.size());
        // Zero or -1, which includes EAGAIN on the non-blocking descriptor, means the queue is
        // drained.
        if (n <= 0)
            break;
        for (ssize_t off = 0; off < n;) {
            inotify_event ev;
            std::memcpy(&ev, buf.data() + off, sizeof ev);
            // The name follows the header, NUL-padded within ev.len bytes.
            const char* name = buf.data() + off + sizeof(inotify_event);
            off += static_cast<ssize_t>(sizeof(inotify_event) + ev.len);
            // The kernel dropped events, so what changed is unknown: report a change and rebuild
            // every watch.
            if (ev.mask & IN_Q_OVERFLOW) {
                relevant = rebuild = true;
                continue;
            }
            auto it = watches_.find(ev.wd);
            if (it == watches_.end())
                continue;
            if (ev.mask & (kSelfEvents | IN_IGNORED)) {
                // The watched folder itself went away: watch what is left above it.
                relevant = rebuild = true;
            } else if (ev.len > 0 && it->second.names.count(name)) {
                relevant = true;
                // An ancestor watch stands in for a missing folder; once that name appears, the
                // watch has to move down a level.
                if (it->second.ancestor)
                    rebuild = true;  // one step closer to the real folder
            }
        }
    }
    // Rebuilt after the loop, so watches_ is not changed while events are still being matched
    // against it.
    if (rebuild)
        RebuildWatches();
    return relevant;
}

bool DeviceMonitor::DrainUdev() {
    bool relevant = false;
    while (udev_device* dev = udev_monitor_receive_device(udevMonitor_)) {
        const char* action = udev_device_get_action(dev);
        // Only add and remove count; any other action on these devices does not trigger onChange.
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            relevant = true;
        udev_device_unref(dev);
    }
    return relevant;
}

void DeviceMonitor::Run() {
    enum { kStop, kPoke, kInotify, kUdev, kCount };
    std::array<pollfd, kCount> fds{};
    fds[kStop] = {stop_.fd(), POLLIN, 0};
    fds[kPoke] = {poke_.fd(), POLLIN, 0};
    // A missing source gets fd -1, which poll ignores, so the slot layout stays fixed.
    fds[kInotify] = {inotify_ ? inotify_.get() : -1, POLLIN, 0};
    fds[kUdev] = {udevMonitor_ ? udev_monitor_get_fd(udevMonitor_) : -1, POLLIN, 0};
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            spdlog::error("Device watcher stopped: {}", ErrnoText(errno));
            return;
        }
        if (fds[kStop].revents)
            return;
        bool changed = false;
        if (fds[kPoke].revents) {
            poke_.Clear();
            changed = true;
        }
        if (fds[kInotify].revents && DrainInotify())
            changed = true;
        if (fds[kUdev].revents && DrainUdev())
            changed = true;
        // One call per wakeup, however many sources reported a change.
        if (changed && onChange_)
            onChange_();
    }
}

}  // namespace tvk

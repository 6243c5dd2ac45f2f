#include "platform/service_notify.h"

#include <systemd/sd-daemon.h>

#include "common/log.h"

namespace tvk {
namespace {

void Notify(const std::string& state) {
    // 0: NOTIFY_SOCKET stays set, since the program reports twice (ready, then stopping).
    const int r = sd_notify(0, state.c_str());
    if (r < 0)
        spdlog::warn("Cannot tell systemd \"{}\": error {}", state.substr(0, state.find('\n')), -r);
}

}  // namespace

void NotifyServiceReady(const std::string& status) {
    Notify("READY=1\nSTATUS=" + status);
}

void NotifyServiceStopping() {
    Notify("STOPPING=1");
}

}  // namespace tvk

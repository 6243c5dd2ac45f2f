#pragma once
// Telling systemd how the service is doing (sd_notify). The user unit runs the headless program
// with Type=notify: systemd counts it as started only once it says READY=1, so units ordered
// after it, and `systemctl --user start`, wait until the local HTTP API and the management link
// accept connections. Outside systemd (no NOTIFY_SOCKET) every call does nothing.
#include <string>

namespace tvk {

// READY=1 with a one-line status for `systemctl status`.
void NotifyServiceReady(const std::string& status);
// STOPPING=1: the program is shutting down cleanly.
void NotifyServiceStopping();

}  // namespace tvk

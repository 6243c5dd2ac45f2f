/*
 * Reads the [mqtt] section of a config into MqttSettings, checking each value in turn and stopping
 * at the first unusable one, whose description goes to `problems` when the caller passes it. The
 * url's scheme chooses TLS and the default port, an optional ":port" overrides that port, and what
 * is left must be a bare host. An empty seat falls back to the given host name, which ThisHostName
 * supplies with topic-breaking characters replaced.
 */
#include "events/mqtt_settings.h"

#include <unistd.h>

#include <charconv>

#include "common/file_config.h"
#include "common/text.h"

namespace tvk {
namespace {

// A seat goes into topic names: it may not hold MQTT's level separator or wildcards.
bool UsableSeat(const std::string& seat) {
    // Example: "desk+1" is refused because '+' is MQTT's single-level wildcard, and an empty seat
    // is refused because the topics would then hold an empty level.
    return !seat.empty() && seat.find_first_of("/+#") == std::string::npos;
}

}  // namespace

std::optional<MqttSettings> LoadMqttSettings(const CFileConfig& config, const std::string& hostName,
                                             std::vector<std::string>* problems) {
    // Records the reason only when the caller asked for reasons, and returns nullopt so that each
    // failed check can return its result directly.
    auto problem = [&](std::string text) {
        if (problems)
            problems->push_back(std::move(text));
        return std::nullopt;
    };
    MqttSettings s;
    s.url = U8(config.GetValue(u"mqtt", u"url"));
    // No url means MQTT is off, so this is not reported as a problem.
    if (s.url.empty())
        return std::nullopt;
    std::string rest;
    if (s.url.rfind("mqtt://", 0) == 0) {
        rest = s.url.substr(7);
    } else if (s.url.rfind("mqtts://", 0) == 0) {
        rest = s.url.substr(8);
        s.tls = true;
        s.port = 8883;
    } else {
        return problem("[mqtt] url must be mqtt://host:port or mqtts://host:port");
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    const size_t colon = rest.rfind(':');
    s.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = rest.substr(colon + 1);
        int n = 0;
        const auto [end, err] = std::from_chars(port.data(), port.data() + port.size(), n);
        // from_chars must consume every character, so "1884x" fails here, and so does an empty
        // port after a trailing colon; 0 and 70000 fail the range check.
        if (err != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535)
            return problem("[mqtt] url has no usable port (1 to 65535)");
        s.port = n;
    }
    if (s.host.empty() || s.host.find_first_of("/@?") != std::string::npos)
        return problem("[mqtt] url must be mqtt://host:port or mqtts://host:port");
    s.seat = U8(config.GetValue(u"mqtt", u"seat"));
    if (s.seat.empty())
        s.seat = hostName;
    if (!UsableSeat(s.seat))
        return problem("[mqtt] seat may not be empty or hold /, + or #");
    s.user = U8(config.GetValue(u"mqtt", u"user"));
    s.password = U8(config.GetValue(u"mqtt", u"password"));
    // A user without a password is accepted, but a password without a user is not.
    if (!s.password.empty() && s.user.empty())
        return problem("[mqtt] password is set without user=");
    s.events = U8(config.GetValue(u"mqtt", u"events"));
    return s;
}

std::string ThisHostName() {
    char name[256] = {};
    // Passing one less than the buffer size keeps the last byte zero, so name stays terminated
    // even when the host name is cut short.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "tovrilka";
    std::string out(name);
    // A host name never holds them, but a seat may not.
    for (char& c : out) {
        if (c == '/' || c == '+' || c == '#')
            c = '_';
    }
    return out;
}

}  // namespace tvk

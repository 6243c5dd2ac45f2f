#pragma once
// The MQTT broker from the INI's [mqtt]: url= (mqtt://host:port, or mqtts://host:port for TLS
// checked against the system's certificate authorities; the port defaults to 1883 and 8883),
// seat= (this seat's name in the topics; the host name when empty), user=, password= and
// events= (a type filter such as "call.*,sms.sent"; empty: every event).
#include <optional>
#include <string>
#include <vector>

namespace tvk {

class CFileConfig;

struct MqttSettings {
    std::string url;  // as written, for the log and the place in the event log
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string seat;
    std::string user;
    std::string password;  // never logged
    std::string events;

    // tovrilka/<seat>/events/<type> and tovrilka/<seat>/status
    std::string EventTopic(const std::string& type) const { return "tovrilka/" + seat + "/events/" + type; }
    std::string StatusTopic() const { return "tovrilka/" + seat + "/status"; }
};

// The broker when [mqtt] url= is set and usable; each unusable setting is described in
// `problems` (the password's text is never part of a description). `hostName` stands in for an
// empty seat=.
std::optional<MqttSettings> LoadMqttSettings(const CFileConfig& config, const std::string& hostName,
                                             std::vector<std::string>* problems);

// This machine's host name ("tovrilka" when it has none).
std::string ThisHostName();

}  // namespace tvk

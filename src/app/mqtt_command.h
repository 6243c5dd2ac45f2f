#pragma once
// "--mqtt status": the state the MQTT publisher last wrote (online, away or refused, why, and
// when) and the last event the broker acknowledged, read beside a running program.
#include <string>

namespace tvk {

class CFileConfig;
class UserDatabase;
struct AppFolders;

// One line per broker and seat of [mqtt]; false (and why in `out`) when [mqtt] names none.
bool MqttStatusText(UserDatabase& db, const CFileConfig& ini, std::string& out);
// The exit code: 0 when a broker is set, 1 when not.
int RunMqttStatusCommand(const AppFolders& folders);

}  // namespace tvk

/*
 * Produces the text of the MQTT status command: it loads the [mqtt] settings for this host from
 * the ini file, reads the publisher's last stored state from the cursor table in the user
 * database, and prints the result to stdout when a broker is set or to stderr when not, returning
 * the matching exit code.
 */
#include "app/mqtt_command.h"

#include <cstdio>

#include "app/app_folders.h"
#include "common/file_config.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/mqtt_publisher.h"
#include "events/mqtt_settings.h"

namespace tvk {

bool MqttStatusText(UserDatabase& db, const CFileConfig& ini, std::string& out) {
    std::vector<std::string> problems;
    const std::optional<MqttSettings> settings = LoadMqttSettings(ini, ThisHostName(), &problems);
    // Settings problems are reported even when settings still load, each on its own line ahead of
    // the status.
    for (const std::string& p : problems)
        out += p + "\n";
    if (!settings) {
        out += "No MQTT broker is set ([mqtt] url=)\n";
        return false;
    }
    MqttCursorTable table(db);
    // The table is ensured first so the read also works in a database the publisher has not
    // written to; an empty state prints as not connected yet.
    table.EnsureTable();
    const std::string state = table.StateText(MqttCursorKey(*settings));
    out += settings->url + "\tseat " + settings->seat + "\t" +
           (state.empty() ? std::string("not connected yet") : state) + "\n";
    return true;
}

int RunMqttStatusCommand(const AppFolders& folders) {
    UserDatabase db;
    if (!db.Open(U16(folders.userDb))) {
        std::fprintf(stderr, "tovrilka-dialer: the database %s cannot be opened\n", folders.userDb.c_str());
        return 1;
    }
    CFileConfig ini;
    ini.SetIniPath(folders.ini);
    std::string out;
    const bool set = MqttStatusText(db, ini, out);
    // Problems and status share one stream, chosen by whether a broker is set.
    std::fputs(out.c_str(), set ? stdout : stderr);
    return set ? 0 : 1;
}

}  // namespace tvk

/*
 * Serves the webhook command-line forms: a tab-separated text of recent delivery attempts, and a
 * redelivery of one event to the endpoints read from the INI. RunWebhooksCommand opens the
 * database, ensures the event table and picks the form by the action name.
 */
#include "app/webhooks_command.h"

#include <cstdio>

#include "app/app_folders.h"
#include "app/app_options.h"
#include "common/file_config.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/event_log.h"
#include "events/webhook_outbox.h"
#include "events/webhook_settings.h"

namespace tvk {

std::string WebhookLogText(UserDatabase& db, int limit) {
    WebhookTables tables(db);
    tables.EnsureTables();
    std::string out;
    for (const DeliveryRecord& r : tables.Log(limit)) {
        // Fields are tab-separated. A status of 0 shows as "-", and the error column is added only
        // when there is an error.
        out += r.time + "\t" + r.url + "\tevent " + std::to_string(r.eventId) + " " + r.eventType +
               "\tattempt " + std::to_string(r.attempt) + "\t" +
               (r.status ? "HTTP " + std::to_string(r.status) : std::string("-")) +
               (r.error.empty() ? "" : "\t" + r.error) + "\n";
    }
    if (out.empty())
        out = "No webhook deliveries yet\n";
    return out;
}

bool RedeliverWebhookEvent(UserDatabase& db, const CFileConfig& ini, int64_t eventId, std::string& out) {
    std::vector<std::string> problems;
    // Problems found in the settings are written to the output even when some endpoints are
    // usable.
    const std::vector<WebhookEndpoint> endpoints = LoadWebhookEndpoints(ini, &problems);
    for (const std::string& p : problems)
        out += p + "\n";
    if (endpoints.empty()) {
        out += "No webhook endpoint is set ([webhooks] url= and secret=)\n";
        return false;
    }
    return WebhookOutbox::Redeliver(db, endpoints, eventId, out);
}

int RunWebhooksCommand(const AppOptions& options, const AppFolders& folders) {
    UserDatabase db;
    if (!db.Open(U16(folders.userDb))) {
        std::fprintf(stderr, "tovrilka-dialer: the database %s cannot be opened\n", folders.userDb.c_str());
        return 1;
    }
    EventLog(db).EnsureTable();
    // Any action other than "log" is taken as a redelivery of options.webhooksEvent.
    if (*options.webhooksAction == "log") {
        std::fputs(WebhookLogText(db).c_str(), stdout);
        return 0;
    }
    CFileConfig ini;
    ini.SetIniPath(folders.ini);
    std::string out;
    const bool delivered = RedeliverWebhookEvent(db, ini, options.webhooksEvent, out);
    std::fputs(out.c_str(), delivered ? stdout : stderr);
    return delivered ? 0 : 1;
}

}  // namespace tvk

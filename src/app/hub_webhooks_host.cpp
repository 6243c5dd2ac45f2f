// The hub's answers to the webhook settings dialog: read and redelivered on a worker with a
// database connection of the job's own, beside the outbox's thread (write-ahead logging).
#include "app/app_folders.h"
#include "app/hub.h"
#include "app/hub_hosts.h"
#include "app/webhooks_command.h"
#include "common/file_config.h"
#include "common/text.h"
#include "data/user_database.h"
#include "events/event_log.h"
#include "events/webhook_settings.h"

namespace tvk {
namespace {

// Upper bound on the delivery-log rows read for the dialog, passed to `tables.Log`.
constexpr int kAttemptsShown = 200;

// Runs on the worker with its own INI reader and database connection, built from the two paths, so
// no object of the hub is touched off the UI thread. The endpoints are listed even when the
// database does not open; they then all show as switched on.
WebhookOverview ReadOverview(const std::string& userDb, const std::string& iniPath) {
    WebhookOverview out;
    CFileConfig ini;
    ini.SetIniPath(iniPath);
    const std::vector<WebhookEndpoint> endpoints = LoadWebhookEndpoints(ini, &out.problems);
    UserDatabase db;
    const bool open = db.Open(U16(userDb));
    WebhookTables tables(db);
    // Tables are only ensured on an open connection; a closed one is queried no further.
    if (open)
        tables.EnsureTables();
    for (const WebhookEndpoint& e : endpoints) {
        WebhookEndpointState state;
        state.section = e.section;
        state.url = e.url;
        state.events = e.events;
        // The secret is read from the endpoint's own INI section and masked before it leaves the
        // worker.
        state.maskedSecret = MaskWebhookSecret(U8(ini.GetValue(U16(e.section), u"secret")));
        state.switchedOff = open && tables.SwitchedOff(e.url);
        out.endpoints.push_back(std::move(state));
    }
    // With no database the dialog gets a problem line in place of the attempts.
    if (open)
        out.attempts = tables.Log(kAttemptsShown);
    else
        out.problems.push_back("The database cannot be opened: no delivery log");
    return out;
}

struct Redelivery {
    bool delivered = false;
    std::string report;
};

// A database that does not open gives `delivered` false and a report naming why; otherwise both
// come from `RedeliverWebhookEvent`.
Redelivery Redeliver(const std::string& userDb, const std::string& iniPath, int64_t eventId) {
    Redelivery out;
    UserDatabase db;
    if (!db.Open(U16(userDb))) {
        out.report = "The database cannot be opened";
        return out;
    }
    EventLog(db).EnsureTable();
    CFileConfig ini;
    ini.SetIniPath(iniPath);
    out.delivered = RedeliverWebhookEvent(db, ini, eventId, out.report);
    return out;
}

}  // namespace

// Output always starts with "whsec_", whether or not the secret did. Example: "whsec_" plus 20
// characters leaves 20 after the prefix, which is at least 16, so the last 4 are shown after the
// dots; 10 characters leave only the prefix and dots.
std::string MaskWebhookSecret(const std::string& secret) {
    constexpr std::string_view kPrefix = "whsec_";
    const std::string_view text =
        std::string_view(secret).substr(secret.compare(0, kPrefix.size(), kPrefix) == 0 ? kPrefix.size() : 0);
    // A short secret shows nothing of itself.
    const std::string tail = text.size() >= 16 ? std::string(text.substr(text.size() - 4)) : std::string();
    return std::string(kPrefix) + "••••••••" + tail;
}

HubWebhooksHost::HubWebhooksHost(CMainWndUI& hub) : hub_(hub), worker_(hub.Loop(), "webhooks-ui") {}

HubWebhooksHost::~HubWebhooksHost() = default;

void HubWebhooksHost::ReadWebhooks(std::function<void(WebhookOverview)> show) {
    // Paths are copied into the capture, so the job holds no reference to the hub's folders.
    const std::string userDb = hub_.Folders().userDb;
    const std::string iniPath = hub_.Folders().ini;
    worker_.Run<WebhookOverview>(
        [userDb, iniPath](const JobContext&) { return ReadOverview(userDb, iniPath); }, std::move(show));
}

void HubWebhooksHost::RedeliverEvent(int64_t eventId, std::function<void(bool, std::string)> done) {
    const std::string userDb = hub_.Folders().userDb;
    const std::string iniPath = hub_.Folders().ini;
    // The redelivery's pair is split into `done`'s two arguments.
    worker_.Run<Redelivery>(
        [userDb, iniPath, eventId](const JobContext&) { return Redeliver(userDb, iniPath, eventId); },
        [done = std::move(done)](Redelivery r) { done(r.delivered, std::move(r.report)); });
}

}  // namespace tvk

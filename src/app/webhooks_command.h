#pragma once
// The webhooks' delivery log and a redelivery by hand, for the command line ("--webhooks log",
// "--webhooks redeliver EVENT_ID") and the settings: the outbox's own tables and sender, on a
// connection of the caller's. No window, no servers, no single-instance lock: the running
// program's outbox goes on beside it (the database is shared with write-ahead logging).
#include <cstdint>
#include <string>

namespace tvk {

class CFileConfig;
class UserDatabase;

// The newest attempts, newest first, one per line (time, url, event id and type, attempt, status
// or error; attempt 0 is a redelivery by hand). Never the secret.
std::string WebhookLogText(UserDatabase& db, int limit = 50);
// Sends event `eventId` again to every endpoint whose filter takes it. True when all took it.
bool RedeliverWebhookEvent(UserDatabase& db, const CFileConfig& ini, int64_t eventId, std::string& out);

struct AppFolders;
struct AppOptions;
// Runs the form the options name; the exit code (0 done, 1 failed).
int RunWebhooksCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk

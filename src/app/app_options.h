#pragma once
// Command-line options of tovrilka-dialer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/call_list.h"
#include "common/result.h"
#include "reports/call_report.h"

namespace tvk {

struct AppOptions {
    bool headless = false;  // no windows, even where a display is
    bool demo = false;      // start an in-process simulated box
    bool showVersion = false;
    bool showHelp = false;
    std::string logLevel = "info";
    std::optional<std::string> lookup;     // print a number's location and area code, then end
    std::vector<std::string> serialPaths;  // a serial box opened by path: port A[, port B]
    std::optional<int> httpPort;           // local HTTP API (default 8080, or the INI setting)
    std::optional<int> mgmtPort;           // management link (default 9090)
    std::optional<std::string> setApiCredentialsUser;
    // The call-list forms: print a workbook's entries, or mark one called.
    std::optional<std::string> callList;
    CallListColumns callListColumns;
    struct MarkCalled {
        std::string path;
        int row = 0;  // as the list shows it: the sheet row + 1
    };
    std::optional<MarkCalled> markCalled;
    // --summary: the list's funnel and import report after its entries.
    bool callListSummary = false;
    // --outcome CODE [--remark TEXT] with --mark-called: a call from the list and its outcome.
    std::optional<int> outcome;
    std::optional<std::string> remark;
    // --dnc add NUMBER | remove NUMBER | list | import FILE: the do-not-call list.
    struct DoNotCall {
        std::string action;
        std::string argument;  // the number, pattern or file
    };
    std::optional<DoNotCall> doNotCall;
    // --block add PATTERN | remove PATTERN | list: the blocklist (the do-not-call entries that
    // block incoming calls too).
    std::optional<DoNotCall> block;
    // --cloud ACTION [--account PHONE] [--nickname NAME]: one cloud account flow, then end.
    std::optional<std::string> cloudAction;
    // "--webhooks log" or "--webhooks redeliver EVENT_ID".
    std::optional<std::string> webhooksAction;
    int64_t webhooksEvent = 0;
    // "--mqtt status".
    bool mqttStatus = false;
    std::string account, nickname;
    // --contacts import FILE [--dry-run] [--same-number skip|add|update] [--map COLUMN=ROLE,...]
    // --contacts export FILE: contacts in or out, the report printed, then end.
    struct Contacts {
        bool import = true;
        std::string path;
        bool dryRun = false;
        std::string sameNumber = "skip";
        std::vector<std::pair<int, std::string>> map;  // 1-based column and role name
    };
    std::optional<Contacts> contacts;
    // --report --from DAY --to DAY [--line fixed|mobile|all] [--format text|csv|xlsx] [--out FILE]
    struct Report {
        reports::Day from, to;
        reports::Line line = reports::Line::kAll;
        std::string format = "text";
        std::optional<std::string> out;
    };
    std::optional<Report> report;
};

Result<AppOptions> ParseOptions(int argc, const char* const* argv);
const char* UsageText();

}  // namespace tvk

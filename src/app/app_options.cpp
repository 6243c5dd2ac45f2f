/*
 * Parses the command line into AppOptions in one pass, then checks which options may go together.
 * Most options read their value by taking the next argument. The contacts and report flags may
 * come in any order, so they are gathered in locals and merged or checked after the loop. The
 * first problem found returns an Error, and nothing is partly applied.
 */
#include "app/app_options.h"

#include <charconv>
#include <string_view>

#include "exchange/column_mapping.h"

namespace tvk {
namespace {

// The whole text must be a decimal from 0 to 65535. "8080" passes, while "80x", "70000", "-1" and
// "" give nullopt.
std::optional<int> ParsePort(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 0 || v > 65535)
        return std::nullopt;
    return v;
}

// Empty parts are kept. "a,,b" gives a, "" and b, "" gives one empty string, and "a," gives a and
// "", so --serial "a," yields two paths, the second one empty.
std::vector<std::string> SplitComma(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        out.emplace_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

bool IsCloudAction(std::string_view a) {
    // Must agree with the error text that --cloud prints and with the later check that exempts
    // check-update from --account.
    for (std::string_view known : {"login", "backup", "restore", "check-update", "register", "reset"}) {
        if (a == known)
            return true;
    }
    return false;
}

}  // namespace

const char* UsageText() {
    return "Usage: tovrilka-dialer [options]\n"
           "  --headless                 run without windows (also when no display is found)\n"
           "  --demo                     start with a simulated dialer box\n"
           "  --serial PATH[,PATH_B]     open a serial box by device path (second path: audio port)\n"
           "  --http-port N              port of the local HTTP API (default 8080)\n"
           "  --mgmt-port N              port of the management link (default 9090)\n"
           "  --set-api-credentials USER set the user and password the local HTTP API asks for\n"
           "  --lookup NUMBER            print the number's location and area code, then exit\n"
           "  --call-list FILE --columns NAME,NUMBER[,REMARK]\n"
           "                             print the entries of a call list (row, name, number, remark,\n"
           "                             status; separated by tabs), then exit\n"
           "             [--summary]     the entries also give their outcome, attempts and state (due,\n"
           "                             later, closed, attempts-used, duplicate, invalid,\n"
           "                             do-not-call); --summary then prints the list's funnel and\n"
           "                             import report, one key and value (a tab between) a line\n"
           "  --mark-called FILE ROW [--columns NAME,NUMBER] [--outcome CODE] [--remark TEXT]\n"
           "                             mark the entry shown as ROW called (1 in column CV), then\n"
           "                             exit; a row with no number (column B unless --columns says)\n"
           "                             is no entry and is refused. --outcome records a call and\n"
           "                             its outcome as the page does: the code in CV (2 no answer,\n"
           "                             3 contact again, 4 do not call, 5 busy, 6 wrong number,\n"
           "                             7 interested, 8 not interested, 9 call back, 10 done), the\n"
           "                             remark in CW, one more attempt in CX and its time in CY\n"
           "  --dnc add NUMBER [--remark REASON] | remove NUMBER | list | import FILE [--account PHONE]\n"
           "                             the do-not-call list (of the account, or of nobody): a number\n"
           "                             or a pattern such as 400*; import reads a text file (a number\n"
           "                             and an optional reason a line) or a workbook's column A\n"
           "  --block add PATTERN [--remark NOTE] | remove PATTERN | list [--account PHONE]\n"
           "                             the blocklist: incoming calls from a number or a pattern\n"
           "                             such as 400* are rejected; list prints number, note, time\n"
           "                             added and calls blocked\n"
           "  --cloud ACTION --account PHONE [--nickname NAME]\n"
           "                             run one cloud account flow, print what the window would show,\n"
           "                             exit 0 on success: login, backup, restore, check-update,\n"
           "                             register, reset (passwords and codes are read from stdin)\n"
           "  --webhooks log             print the newest webhook delivery attempts, then exit\n"
           "  --webhooks redeliver EVENT_ID\n"
           "                             send event EVENT_ID again to the webhook endpoints; exit 0\n"
           "                             when every one took it\n"
           "  --mqtt status              print the state of the MQTT broker of [mqtt] (online, away,\n"
           "                             refused and why) and the last event it acknowledged\n"
           "  --contacts import FILE [--dry-run] [--same-number skip|add|update] [--map N=ROLE,...]\n"
           "  --contacts export FILE     import contacts from a .vcf, .csv or .xlsx file (a dry run\n"
           "                             writes nothing), or export the book to one; the report is\n"
           "                             printed as key<TAB>value lines. --same-number says what to do\n"
           "                             with a number the book has under another name (default\n"
           "                             skip); --map sets the role of a spreadsheet column (1 is the\n"
           "                             first): name, family, given, middle, phone, email, company,\n"
           "                             address, note or ignore\n"
           "  --report --from YYYY-MM-DD --to YYYY-MM-DD [--line fixed|mobile|all]\n"
           "           [--format text|csv|xlsx] [--out FILE] [--account PHONE]\n"
           "                             the call report of the days from..to (both included) on a\n"
           "                             line (default all): text prints one key<TAB>value line per\n"
           "                             figure, csv the same figures as a CSV file, xlsx a workbook\n"
           "                             of the calls, figures and charts (needs --out)\n"
           "  --log-level LEVEL          trace, debug, info, warn, error, critical or off\n"
           "  --version                  print the version, then exit\n"
           "  --help                     print this text, then exit\n";
}

// Flags may appear in any order. The loop only records what it sees, and the rules between flags
// are checked once every argument has been read.
Result<AppOptions> ParseOptions(int argc, const char* const* argv) {
    AppOptions o;
    bool haveColumns = false;
    // Starts from the struct's defaults and collects --dry-run, --same-number and --map wherever
    // they appear. o.contacts gets them after the loop.
    AppOptions::Contacts contacts;  // its flags may come before or after --contacts
    // The report's flags may come in any order after --report; they are checked at the end.
    bool report = false;
    // Each stays empty until its flag is seen, which lets the checks after the loop tell "missing"
    // from "given".
    std::optional<std::string> from, to, line, format, out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by moving i on, so the loop does not read it again as an
        // option. Past the end it gives nullopt.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--demo") {
            o.demo = true;
        } else if (arg == "--version") {
            o.showVersion = true;
        } else if (arg == "--help" || arg == "-h") {
            o.showHelp = true;
        } else if (arg == "--log-level") {
            auto v = value();
            if (!v)
                return Error{"--log-level needs a level"};
            o.logLevel = *v;
        } else if (arg == "--lookup") {
            auto v = value();
            if (!v)
                return Error{"--lookup needs a number"};
            o.lookup = *v;
        } else if (arg == "--serial") {
            auto v = value();
            if (!v || v->empty())
                return Error{"--serial needs a device path"};
            o.serialPaths = SplitComma(*v);
            // More than two parts is refused, so "a,b,c" fails while "a," passes as two paths.
            if (o.serialPaths.size() > 2)
                return Error{"--serial takes at most two paths (port A,port B)"};
        } else if (arg == "--http-port" || arg == "--mgmt-port") {
            auto v = value();
            // A missing value and one that is no port share the same error.
            auto port = v ? ParsePort(*v) : std::nullopt;
            if (!port)
                return Error{std::string(arg) + " needs a port number from 0 to 65535"};
            (arg == "--http-port" ? o.httpPort : o.mgmtPort) = port;
        } else if (arg == "--set-api-credentials") {
            auto v = value();
            if (!v || v->empty())
                return Error{"--set-api-credentials needs a user name"};
            o.setApiCredentialsUser = *v;
        } else if (arg == "--call-list") {
            auto v = value();
            if (!v || v->empty())
                return Error{"--call-list needs a workbook"};
            o.callList = *v;
        } else if (arg == "--columns") {
            auto v = value();
            // A missing value is parsed as "", so ParseColumnList's own error is returned.
            auto columns = ParseColumnList(v.value_or(""));
            if (!columns)
                return Error{columns.error()};
            o.callListColumns = *columns;
            haveColumns = true;
        } else if (arg == "--mark-called") {
            // Both values are consumed before either is checked, so a missing path also takes the
            // next argument as its row.
            auto path = value();
            auto row = value();
            int n = 0;
            const auto [end, ec] =
                row ? std::from_chars(row->data(), row->data() + row->size(), n) : std::from_chars_result{};
            // The row must be a whole decimal of at least 1, so "0", "3a" and "" are refused.
            if (!path || path->empty() || !row || ec != std::errc() || end != row->data() + row->size() ||
                n < 1)
                return Error{"--mark-called needs a workbook and the row number of an entry (1 or more)"};
            o.markCalled = AppOptions::MarkCalled{*path, n};
        } else if (arg == "--summary") {
            o.callListSummary = true;
        } else if (arg == "--outcome") {
            auto v = value();
            int code = 0;
            const auto [end, ec] =
                v ? std::from_chars(v->data(), v->data() + v->size(), code) : std::from_chars_result{};
            // The whole text must be a code from 1 to 10, so "11" and "2x" are refused.
            if (!v || ec != std::errc() || end != v->data() + v->size() || code < 1 || code > 10)
                return Error{"--outcome needs a code from 1 to 10"};
            o.outcome = code;
        } else if (arg == "--remark") {
            auto v = value();
            if (!v)
                return Error{"--remark needs a text"};
            o.remark = *v;
        } else if (arg == "--dnc") {
            auto action = value();
            if (!action ||
                (*action != "add" && *action != "remove" && *action != "list" && *action != "import"))
                return Error{"--dnc needs add NUMBER, remove NUMBER, list or import FILE"};
            AppOptions::DoNotCall dnc{*action, {}};
            // Only list takes no argument; add, remove and import each take one.
            if (*action != "list") {
                auto v = value();
                if (!v || v->empty())
                    return Error{"--dnc " + *action +
                                 (*action == "import" ? " needs a file" : " needs a number")};
                dnc.argument = *v;
            }
            o.doNotCall = dnc;
        } else if (arg == "--block") {
            auto action = value();
            if (!action || (*action != "add" && *action != "remove" && *action != "list"))
                return Error{"--block needs add PATTERN, remove PATTERN or list"};
            AppOptions::DoNotCall block{*action, {}};
            if (*action != "list") {
                auto v = value();
                if (!v || v->empty())
                    return Error{"--block " + *action + " needs a number or a pattern"};
                block.argument = *v;
            }
            o.block = block;
        } else if (arg == "--cloud") {
            auto v = value();
            if (!v || !IsCloudAction(*v))
                return Error{"--cloud needs one of login, backup, restore, check-update, register, reset"};
            o.cloudAction = *v;
        } else if (arg == "--webhooks") {
            auto v = value();
            if (v && *v == "log") {
                o.webhooksAction = *v;
            } else if (v && *v == "redeliver") {
                auto id = value();
                int64_t n = 0;
                const auto [end, ec] =
                    id ? std::from_chars(id->data(), id->data() + id->size(), n) : std::from_chars_result{};
                // The id must be a whole decimal of at least 1 that fits an int64_t, and
                // from_chars reports one too large as an error.
                if (!id || ec != std::errc() || end != id->data() + id->size() || n < 1)
                    return Error{"--webhooks redeliver needs the id of an event (1 or more)"};
                o.webhooksAction = *v;
                o.webhooksEvent = n;
            } else {
                return Error{"--webhooks needs log, or redeliver EVENT_ID"};
            }
        } else if (arg == "--mqtt") {
            auto v = value();
            if (!v || *v != "status")
                return Error{"--mqtt needs status"};
            o.mqttStatus = true;
        } else if (arg == "--contacts") {
            auto action = value();
            auto path = value();
            // The action and the path are both required and checked together.
            if (!action || (*action != "import" && *action != "export") || !path || path->empty())
                return Error{"--contacts needs import FILE or export FILE"};
            contacts.import = *action == "import";
            contacts.path = *path;
            // A copy is stored now, and flags that come after --contacts are merged into it after
            // the loop.
            o.contacts = contacts;
        } else if (arg == "--dry-run") {
            contacts.dryRun = true;
        } else if (arg == "--same-number") {
            auto v = value();
            if (!v || (*v != "skip" && *v != "add" && *v != "update"))
                return Error{"--same-number needs skip, add or update"};
            contacts.sameNumber = *v;
        } else if (arg == "--map") {
            auto v = value();
            // "2=phone,1=name" gives (2, phone) and (1, name). Pairs add to any earlier --map, and
            // a role name must be one RoleOfName knows.
            for (const std::string& pair : SplitComma(v.value_or(""))) {
                const size_t eq = pair.find('=');
                int column = 0;
                const auto [end, ec] =
                    std::from_chars(pair.data(), pair.data() + (eq == std::string::npos ? 0 : eq), column);
                // "=phone" parses no digits and fails, "2x=phone" stops before the "=", "0=name"
                // is below 1, and "phone" has no "=" at all.
                if (eq == std::string::npos || ec != std::errc() || end != pair.data() + eq || column < 1 ||
                    !RoleOfName(pair.substr(eq + 1)))
                    return Error{
                        "--map needs COLUMN=ROLE pairs such as 2=phone,1=name (roles: name, family, given, "
                        "middle, phone, email, company, address, note, ignore)"};
                contacts.map.emplace_back(column, pair.substr(eq + 1));
            }
            if (contacts.map.empty())
                return Error{"--map needs COLUMN=ROLE pairs such as 2=phone,1=name"};
        } else if (arg == "--report") {
            report = true;
        } else if (arg == "--from" || arg == "--to" || arg == "--line" || arg == "--format" ||
                   arg == "--out") {
            auto v = value();
            if (!v || v->empty())
                return Error{std::string(arg) + " needs a value"};
            (arg == "--from"     ? from
             : arg == "--to"     ? to
             : arg == "--line"   ? line
             : arg == "--format" ? format
                                 : out) = *v;
        } else if (arg == "--account" || arg == "--nickname") {
            auto v = value();
            if (!v || v->empty())
                return Error{std::string(arg) + " needs a value"};
            (arg == "--account" ? o.account : o.nickname) = *v;
        } else {
            return Error{"unknown option " + std::string(arg)};
        }
    }
    // --remark may also go with --dnc add or --block add, but --outcome only with --mark-called.
    // For example, "--dnc add 400* --remark spam" passes, and "--dnc add X --outcome 2" fails.
    if ((o.outcome || o.remark) && !o.markCalled &&
        !(o.doNotCall && o.doNotCall->action == "add" && !o.outcome) &&
        !(o.block && o.block->action == "add" && !o.outcome))
        return Error{
            "--outcome and --remark go with --mark-called (--remark also with --dnc add and --block add)"};
    // --summary without --call-list is refused.
    if (o.callListSummary && !o.callList)
        return Error{"--summary goes with --call-list"};
    if (o.contacts) {
        o.contacts->dryRun = contacts.dryRun;
        o.contacts->sameNumber = contacts.sameNumber;
        o.contacts->map = contacts.map;
        // --same-number alone is accepted with export, and only --dry-run and --map are refused
        // there.
        if (!o.contacts->import && (contacts.dryRun || !contacts.map.empty()))
            return Error{"--dry-run and --map go with --contacts import"};
    } else if (contacts.dryRun || !contacts.map.empty() || contacts.sameNumber != "skip") {
        return Error{"--dry-run, --same-number and --map go with --contacts import FILE"};
    }
    if (report) {
        AppOptions::Report r;
        // A day that cannot be parsed, such as "2024-02-30", counts as missing, since the error
        // asks for a day of the calendar.
        const auto first = from ? reports::ParseIsoDay(*from) : std::nullopt;
        const auto last = to ? reports::ParseIsoDay(*to) : std::nullopt;
        if (!first || !last)
            return Error{"--report needs --from YYYY-MM-DD and --to YYYY-MM-DD, each a day of the calendar"};
        // from equal to to passes and gives a one-day report.
        if (*last < *first)
            return Error{"--report: --from " + *from + " is after --to " + *to};
        r.from = *first;
        r.to = *last;
        if (line) {
            const auto l = reports::ParseLine(*line);
            if (!l)
                return Error{"--line needs fixed, mobile or all"};
            r.line = *l;
        }
        if (format) {
            if (*format != "text" && *format != "csv" && *format != "xlsx")
                return Error{"--format needs text, csv or xlsx"};
            r.format = *format;
        }
        // Runs after the default or the given format is settled, so only xlsx requires --out.
        if (r.format == "xlsx" && !out)
            return Error{"--format xlsx needs --out FILE"};
        // csv and text may also take --out, which is passed on as given.
        r.out = out;
        o.report = r;
    } else if (from || to || line || format || out) {
        return Error{"--from, --to, --line, --format and --out go with --report"};
    }
    // Checked after the loop, so --columns may come before or after --call-list.
    if (o.callList && !haveColumns)
        return Error{"--call-list needs --columns NAME,NUMBER[,REMARK]"};
    // check-update is the only cloud action that runs without an account.
    if (o.cloudAction && *o.cloudAction != "check-update" && o.account.empty())
        return Error{"--cloud " + *o.cloudAction + " needs --account PHONE"};
    if (o.cloudAction && *o.cloudAction == "register" && o.nickname.empty())
        return Error{"--cloud register needs --nickname NAME"};
    return o;
}

}  // namespace tvk

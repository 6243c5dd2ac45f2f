#include "app/application.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/block_command.h"
#include "app/call_list_command.h"
#include "app/cloud_command.h"
#include "app/contacts_command.h"
#include "app/demo_box.h"
#include "app/demo_data.h"
#include "app/fixed_line_lookup.h"
#include "app/headless_shell.h"
#include "app/hub.h"
#include "app/mqtt_command.h"
#include "app/report_command.h"
#include "app/terminal_input.h"
#include "app/webhooks_command.h"
#include "common/log.h"
#include "common/text.h"
#include "data/location_database.h"
#include "device/system_box_discovery.h"
#include "localapi/local_api_settings.h"
#include "platform/paths.h"
#include "platform/service_notify.h"
#include "platform/signal_watcher.h"
#include "platform/single_instance.h"

namespace tvk {

namespace {

// The user's folders under `documents`, and the shipped files found from the program's location
// (beside it in a build, under <prefix>/share/tovrilka-dialer/ when installed). Every mode and
// every command-line form that reads the user's data takes its folders from here.
AppFolders FoldersFor(const std::string& documents) {
    const ShippedFiles shipped = FindShippedFiles(InstallFolder());
    AppFolders folders = AppFolders::Make(documents, shipped.dataParent);
    folders.userGuide = shipped.userGuide;
    // A demo keeps its data apart, but the user picks files from the usual place.
    folders.chooserStart = DocumentsFolder();
    return folders;
}

// The location and the area code: the mobile-location table's, else the fixed line's (with the
// user's renamed places).
int PrintLookup(const std::string& number) {
    const AppFolders folders = FoldersFor(DocumentsFolder());
    LocationDatabase db;
    db.Open(U16(folders.locationDb));
    FixedLinePlaces places;
    places.LoadRenames(RenamedPlacesPath(folders));
    db.SetFixedLineLookup(MakeFixedLineLookup(places, nullptr));
    const std::u16string n = U16(number);
    std::u16string area = db.AreaCode(NormalisePhone(n));
    if (area.empty())
        area = db.FixedLineAreaCode(n);
    std::printf("%s\n%s\n", U8(db.Describe(n)).c_str(), U8(area).c_str());
    return 0;
}

std::string DemoDocumentsFolder(const std::string& runtime) {
    const std::string dir = runtime + "/tovrilka-demo";
    spdlog::info("Demo mode: data is kept in {}", dir);
    return dir;
}

// A tel: or callto: link, as the desktop passes it to the program it registered for them.
bool IsLink(std::string_view arg) {
    for (std::string_view scheme : {"tel:", "callto:"}) {
        if (arg.size() < scheme.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(arg[i])) == scheme[i];
        }
        if (same)
            return true;
    }
    return false;
}

// --set-api-credentials USER: the user and a hash of the password other programs must give to
// the local HTTP API. The password itself is never stored.
int SetApiCredentialsFromTerminal(const std::string& user, const AppFolders& folders) {
    const std::string password = ReadSecretLine("Password for the local HTTP API: ");
    if (::isatty(STDIN_FILENO) && ReadSecretLine("Repeat the password: ") != password) {
        std::fprintf(stderr, "tovrilka-dialer: the passwords differ; nothing was changed\n");
        return 1;
    }
    auto u = Utf8ToUtf16(user);
    auto p = Utf8ToUtf16(password);
    MakeFolder(folders.data);
    CFileConfig ini;
    ini.SetIniPath(folders.ini);
    if (!u || !p || !ini.EnsureIniFile() || !SetApiCredentials(ini, *u, *p)) {
        std::fprintf(
            stderr,
            "tovrilka-dialer: credentials not set (the user must not be empty or hold \":\", the password "
            "must not be empty, and %s must be writable)\n",
            folders.ini.c_str());
        return 1;
    }
    std::printf("The local HTTP API now asks for user %s; restart Tovrilka Dialer to apply.\n", user.c_str());
    return 0;
}

// The status line `systemctl --user status tovrilka-dialer` shows. A port that could not be
// opened does not stop the service (the other link may be all its user needs), but says so.
std::string ServiceStatus(uint16_t httpPort, uint16_t mgmtPort) {
    const auto part = [](const char* name, uint16_t port) {
        return port ? std::string(name) + " on port " + std::to_string(port)
                    : std::string(name) + " not listening (see the log)";
    };
    return part("HTTP API", httpPort) + ", " + part("management link", mgmtPort);
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

std::unique_ptr<BoxDiscovery> MakeBoxDiscovery(const AppOptions& options, const AppFolders& folders) {
    SystemBoxDiscovery::Options o;
    std::string configured;
    if (!options.serialPaths.empty()) {
        configured =
            options.serialPaths[0] + (options.serialPaths.size() > 1 ? "," + options.serialPaths[1] : "");
    } else {
        CFileConfig ini;
        ini.SetIniPath(folders.ini);
        configured = U8(ini.GetValue(u"devices", u"serial"));
    }
    if (!configured.empty()) {
        auto paths = ParseSerialPaths(configured);
        if (paths) {
            o.serialBoxes.push_back(*paths);
        } else {
            spdlog::error("Serial box setting \"{}\" not used: {}", configured, paths.error());
        }
    }
    return std::make_unique<SystemBoxDiscovery>(std::move(o));
}

ServerPorts ServerPortsFor(const AppOptions& options) {
    ServerPorts ports;
    if (options.httpPort)
        ports.http = static_cast<uint16_t>(*options.httpPort);
    if (options.mgmtPort)
        ports.mgmt = static_cast<uint16_t>(*options.mgmtPort);
    return ports;
}

int RunHeadless(AppContext& ctx) {
    LoopMessageLoop loop;
    HeadlessShell shell;
    int code;
    {
        CMainWndUI hub(loop, shell, ctx.folders, MakeBoxDiscovery(ctx.options, ctx.folders));
        hub.SetServerPorts(ServerPortsFor(ctx.options));
        if (ctx.options.demo)
            FillDemoData(hub.Db(), hub.Ini(), ctx.folders);
        ctx.showRequest.Set([&] { loop.post([&hub] { hub.OnShowRequest(); }); });
        ctx.quitRequest.Set([&] { loop.post([&hub] { hub.Quit(); }); });
        hub.InitWindow();
        if (!ctx.openLink.empty())
            spdlog::info("No window to open {} in: running headless", ctx.openLink);
        spdlog::info("Tovrilka Dialer {} running headless (HTTP API on port {}, management link on port {})",
                     kVersion, hub.HttpPort(), hub.MgmtPort());
        // Box discovery and both servers are up (they listen before InitWindow returns).
        NotifyServiceReady(ServiceStatus(hub.HttpPort(), hub.MgmtPort()));
        code = loop.run();
        ctx.showRequest.Clear();
        ctx.quitRequest.Clear();
        spdlog::info("Stopping");
        NotifyServiceStopping();
    }
    return code;
}

int RunApplication(int argc, char** argv, const GuiRunner& gui) {
    // A link is not an option: it is taken out before the options are read.
    std::string link;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && link.empty() && IsLink(argv[i])) {
            link = argv[i];
        } else {
            args.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();

    auto parsed = ParseOptions(argc, argv);
    if (!parsed) {
        std::fprintf(stderr, "tovrilka-dialer: %s\n%s", parsed.error().c_str(), UsageText());
        return 2;
    }
    const AppOptions& options = *parsed;
    if (options.showHelp) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("%s\n", kVersion);
        return 0;
    }
    if (!InitLogging(options.logLevel))
        spdlog::warn("Unknown log level {}; using info", options.logLevel);
    if (options.lookup)
        return PrintLookup(*options.lookup);
    if (options.callList || options.markCalled || options.doNotCall)
        return RunCallListCommand(options, FoldersFor(DocumentsFolder()));
    if (options.block)
        return RunBlockCommand(options, FoldersFor(DocumentsFolder()));

    // The call report: read beside a running program, no window, no single-instance lock.
    if (options.report)
        return RunReportCommand(options, FoldersFor(DocumentsFolder()));

    // The lock, its socket and the demo's data live in the runtime folder; one that another user
    // could have made is refused rather than trusted.
    const Result<std::string> runtime = RuntimeFolder();
    auto refuseRuntime = [&] {
        spdlog::error("Cannot start: {}", runtime.error());
        std::fprintf(stderr, "tovrilka-dialer: %s\n", runtime.error().c_str());
        return 1;
    };
    if (options.demo && !runtime)
        return refuseRuntime();
    // The demo works in a folder of its own, so it never touches the user's call log.
    const std::string documents = options.demo ? DemoDocumentsFolder(*runtime) : DocumentsFolder();
    // The root folder comes first, before the single-instance test, as other software expects it.
    if (!MakeFolder(documents + "/TovrilkaDialer")) {
        spdlog::error("Cannot create the folder {}/TovrilkaDialer: {}", documents, std::strerror(errno));
    }

    // One cloud account flow from the command line: no window, no servers, no single-instance lock.
    if (options.cloudAction)
        return RunCloudCommand(options, FoldersFor(documents));

    // The webhooks' delivery log and redelivery: one-shot, beside a running program.
    if (options.webhooksAction)
        return RunWebhooksCommand(options, FoldersFor(documents));
    if (options.mqttStatus)
        return RunMqttStatusCommand(FoldersFor(documents));
    // Contacts in or out of a file: the user's book, no window, no servers, no single-instance lock.
    if (options.contacts)
        return RunContactsCommand(options, FoldersFor(documents));

    if (options.setApiCredentialsUser) {
        return SetApiCredentialsFromTerminal(*options.setApiCredentialsUser, FoldersFor(documents));
    }

    Relay quitRequest, showRequest;
    LinkRelay openRequest;
    SignalWatcher signals([&](int sig) {
        spdlog::info("Signal {} received", sig);
        quitRequest.Fire();
    });

    if (!runtime)
        return refuseRuntime();
    // A demo runs beside the real program: it has its own single-instance lock.
    const std::string lockFolder = options.demo ? *runtime + "/tovrilka-demo" : *runtime;
    MakeFolder(lockFolder, 0700);
    SingleInstance instance(
        lockFolder, [&] { showRequest.Fire(); }, [&](const std::string& l) { openRequest.Fire(l); });
    switch (instance.Acquire(link)) {
        case SingleInstance::Outcome::kAlreadyRunning:
            spdlog::info("Tovrilka Dialer is already running; asked it to {}",
                         link.empty() ? "show its window" : "open " + link);
            return 0;
        case SingleInstance::Outcome::kError:
            spdlog::warn("Single-instance check failed ({}); starting anyway", instance.error());
            break;
        case SingleInstance::Outcome::kFirst:
            break;
    }

    // The demo keeps its own data apart from the user's, and brings its own box.
    AppOptions runOptions = options;
    std::unique_ptr<DemoBox> demo;
    if (options.demo) {
        demo = std::make_unique<DemoBox>();
        if (demo->Start())
            runOptions.serialPaths = demo->SerialPaths();
    }
    AppContext ctx{runOptions, FoldersFor(documents), showRequest, quitRequest, openRequest, link, {}};
    if (demo)
        ctx.anotherDemoCall = [box = demo.get()] { box->PlayAnotherCall(); };
    const bool useGui = gui && !options.headless && HasDisplay();
    if (!useGui && gui && !options.headless)
        spdlog::info("No display found; running headless");
    return useGui ? gui(ctx, argc, argv) : RunHeadless(ctx);
}

}  // namespace tvk

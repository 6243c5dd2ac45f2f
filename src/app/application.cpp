#include "app/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/demo_box.h"
#include "app/headless_shell.h"
#include "app/main_window.h"
#include "common/log.h"
#include "common/text.h"
#include "data/db_utils.h"
#include "device/system_box_discovery.h"
#include "platform/paths.h"
#include "platform/signal_watcher.h"
#include "platform/single_instance.h"

namespace tvk {

namespace {

int PrintLookup(const std::string& number) {
    DBUtils db;
    db.OpenLocationDb(U16(InstallFolder() + "/Data/MoblieAreacode.db"));
    const std::u16string n = U16(number);
    std::printf("%s\n%s\n", U8(db.NumberLocation(n)).c_str(), U8(db.AreaCode(DBUtils::NormalisePhone(n))).c_str());
    return 0;
}

std::string DemoDocumentsFolder() {
    const std::string dir = RuntimeFolder() + "/tovrilka-demo";
    spdlog::info("Demo mode: data is kept in {}", dir);
    return dir;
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
        configured = options.serialPaths[0] + (options.serialPaths.size() > 1 ? "," + options.serialPaths[1] : "");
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
    if (options.httpPort) ports.http = static_cast<uint16_t>(*options.httpPort);
    if (options.mgmtPort) ports.mgmt = static_cast<uint16_t>(*options.mgmtPort);
    return ports;
}

int RunHeadless(AppContext& ctx) {
    LoopMessageLoop loop;
    HeadlessShell shell;
    int code;
    {
        CMainWndUI hub(loop, shell, ctx.folders, MakeBoxDiscovery(ctx.options, ctx.folders));
        hub.SetServerPorts(ServerPortsFor(ctx.options));
        ctx.showRequest.Set([&] { loop.post([&hub] { hub.OnShowRequest(); }); });
        ctx.quitRequest.Set([&] { loop.post([&hub] { hub.Quit(); }); });
        hub.InitWindow();
        spdlog::info("Tovrilka Dialer {} running headless (HTTP API on port {}, management link on port {})",
                     kVersion, hub.HttpPort(), hub.MgmtPort());
        code = loop.run();
        ctx.showRequest.Clear();
        ctx.quitRequest.Clear();
        spdlog::info("Stopping");
    }
    return code;
}

int RunApplication(int argc, char** argv, const GuiRunner& gui) {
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
    if (!InitLogging(options.logLevel)) spdlog::warn("Unknown log level {}; using info", options.logLevel);
    if (options.lookup) return PrintLookup(*options.lookup);

    // The demo works in a folder of its own, so it never touches the user's call log.
    const std::string documents = options.demo ? DemoDocumentsFolder() : DocumentsFolder();
    // The root folder comes first, before the single-instance test, as other software expects it.
    if (!MakeFolder(documents + "/TovrilkaDialer")) {
        spdlog::error("Cannot create the folder {}/TovrilkaDialer: {}", documents, std::strerror(errno));
    }

    Relay quitRequest, showRequest;
    SignalWatcher signals([&](int sig) {
        spdlog::info("Signal {} received", sig);
        quitRequest.Fire();
    });

    // A demo runs beside the real program: it has its own single-instance lock.
    const std::string lockFolder = options.demo ? RuntimeFolder() + "/tovrilka-demo" : RuntimeFolder();
    MakeFolder(lockFolder);
    SingleInstance instance(lockFolder, [&] { showRequest.Fire(); });
    switch (instance.Acquire()) {
        case SingleInstance::Outcome::kAlreadyRunning:
            spdlog::info("Tovrilka Dialer is already running; asked it to show its window");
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
        if (demo->Start()) runOptions.serialPaths = demo->SerialPaths();
    }
    AppContext ctx{runOptions, AppFolders::Make(documents, InstallFolder()), showRequest, quitRequest};
    const bool useGui = gui && !options.headless && HasDisplay();
    if (!useGui && gui && !options.headless) spdlog::info("No display found; running headless");
    return useGui ? gui(ctx, argc, argv) : RunHeadless(ctx);
}

}  // namespace tvk

/*
 * Runs the desktop program: creates the Qt application, message loop and shell, builds the hub
 * inside an inner scope, connects cross-thread show, quit and open requests to posts on the loop,
 * shows the main window, and runs the loop until it returns its exit code. Requests are cleared
 * and the hub destroyed before the loop, shell and application go.
 */
#include "ui/gui_runner.h"

#include <QApplication>

#include "app/application.h"
#include "app/demo_data.h"
#include "app/hub.h"
#include "common/log.h"
#include "ui/desktop_app.h"
#include "ui/qt_message_loop.h"
#include "ui/qt_shell.h"

namespace tvk {

int RunGui(AppContext& ctx, int& argc, char** argv) {
    QApplication app(argc, argv);
    PrepareApplication(app);
    QtMessageLoop loop;
    QtShell shell;
    int code;
    {
        CMainWndUI hub(loop, shell, ctx.folders, MakeBoxDiscovery(ctx.options, ctx.folders));
        hub.SetServerPorts(ServerPortsFor(ctx.options));
        // A new demo starts with filled pages, before the pages first read.
        if (ctx.options.demo)
            FillDemoData(hub.Db(), hub.Ini(), ctx.folders);
        shell.Attach(hub);
        shell.SetDemoCall(ctx.anotherDemoCall);
        // Requests from other threads only post to the loop; the loop drops them once it ended.
        ctx.showRequest.Set([&] { loop.post([&hub] { hub.OnShowRequest(); }); });
        ctx.quitRequest.Set([&] { loop.post([&hub] { hub.Quit(); }); });
        ctx.openRequest.Set([&](const std::string& link) {
            loop.post([&shell, link] { shell.OpenLink(QString::fromStdString(link)); });
        });
        // The main window is shown before InitWindow, and a link given at start is opened only
        // after both.
        shell.ShowMainWindow();
        hub.InitWindow();
        spdlog::info("Tovrilka Dialer {} running (HTTP API on port {}, management link on port {})", kVersion,
                     hub.HttpPort(), hub.MgmtPort());
        if (!ctx.openLink.empty())
            shell.OpenLink(QString::fromStdString(ctx.openLink));
        // Blocks until the loop ends; its result becomes RunGui's return value.
        code = loop.run();
        ctx.showRequest.Clear();
        ctx.quitRequest.Clear();
        ctx.openRequest.Clear();
        spdlog::info("Stopping");
    }
    return code;
}

}  // namespace tvk

#pragma once
// The desktop program's runner for RunApplication: the Qt application, its loop and shell, and
// the hub's life on them.
namespace tvk {

struct AppContext;

int RunGui(AppContext& ctx, int& argc, char** argv);

}  // namespace tvk

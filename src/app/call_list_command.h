#pragma once
// The one-shot command-line forms of the call lists, for scripts and for testing without a
// screen. They run the same code as the temporary contacts page and print what it would show.
//   --call-list FILE --columns NAME,NUMBER[,REMARK]   the entries, one line each
//   --mark-called FILE ROW [--columns NAME,NUMBER]     status 1 into CV of the entry shown as ROW
//                                                      (refused when its number cell, B unless
//                                                      --columns says, is empty)
#include <string>

#include "app/app_options.h"

namespace tvk {

// Runs the form the options ask for; returns the exit code (0 done, 1 failed).
int RunCallListCommand(const AppOptions& options);

}  // namespace tvk

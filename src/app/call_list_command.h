#pragma once
// The one-shot command-line forms of the call lists, for scripts and for testing without a
// screen. They run the same code as the temporary contacts page and print what it would show.
//   --call-list FILE --columns NAME,NUMBER[,REMARK]   the entries, one line each
//                  [--summary]                       each with its outcome, attempts and state;
//                                                     then the funnel and the import report
//   --mark-called FILE ROW [--columns NAME,NUMBER]     status 1 into CV of the entry shown as ROW
//                                                      (refused when its number cell, B unless
//                                                      --columns says, is empty)
//                  [--outcome CODE] [--remark TEXT]  a call and its outcome, as the page writes it
//   --dnc ...                                          the do-not-call list (do_not_call_command.h)
#include <string>

#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

// Runs the form the options ask for; returns the exit code (0 done, 1 failed).
int RunCallListCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk

#pragma once
// The blocklist from the command line, beside a running program or without one (the running
// program looks the list up at every ring, so a change counts from the next call):
//   --block add PATTERN [--remark NOTE]   block incoming calls from a number or a pattern ("400*");
//                                         one already on the do-not-call list gains the flag
//   --block remove PATTERN                stop blocking it (an entry added only to block goes)
//   --block list                          number, note, time added and calls blocked, one a line
// The list is the account's given by --account, else the one of nobody logged in.
#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

int RunBlockCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk

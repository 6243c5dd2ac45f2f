#pragma once
// "--cloud login|backup|restore|check-update|register|reset --account PHONE": one cloud account
// flow from the command line, for scripts and for machines without a screen. It runs the hub's
// own flows (CloudAccount) with a headless screen, prints every notice and tip the desktop would
// show, one per line on stdout, and returns 0 when the flow succeeded, 1 otherwise.
//
// Backup and restore log in first. The password comes as one line on stdin (an empty line logs
// in with the account's remembered password); register and reset read the password first and,
// once the code was sent, the verification code as a second line.
#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

int RunCloudCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk

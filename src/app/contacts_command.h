#pragma once
// The one-shot command-line forms of contacts in and out, for scripts and for testing without a
// screen. They run the hub's own import and export code on the user's book, without the
// single-instance lock, and print the report as key<TAB>value lines:
//   --contacts import FILE [--dry-run] [--same-number skip|add|update] [--map N=ROLE,...]
//   --contacts export FILE       (.vcf, .csv or .xlsx, by the extension)
#include "app/app_folders.h"
#include "app/app_options.h"

namespace tvk {

// Returns the exit code: 0 done (a dry run included), 1 failed (the reason on stderr).
int RunContactsCommand(const AppOptions& options, const AppFolders& folders);

}  // namespace tvk

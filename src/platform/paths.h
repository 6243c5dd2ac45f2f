#pragma once
// Where things live on a Linux desktop: the user's documents folder (XDG), the folder of the
// running executable (the install folder, whose Data/ holds the shipped databases) and the
// per-user runtime folder for the single-instance lock.
#include <sys/types.h>

#include <string>

#include "common/result.h"

namespace tvk {

// $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of user-dirs.dirs, else $HOME/Documents.
// No trailing slash.
std::string DocumentsFolder();

// Folder of the running executable, with a trailing "/".
std::string InstallFolder();

// The files the package ships, found from the program's own folder (with a trailing "/"), so that
// an installed or unpacked tree runs wherever it is:
//   <prefix>/bin/tovrilka-dialer  ->  <prefix>/share/tovrilka-dialer/Data/ (the databases) and
//                                     <prefix>/share/doc/tovrilka-dialer/user-guide.md
// A build tree keeps its databases beside the program (bin/Data/), and so did the earlier
// installed layout (lib/tovrilka-dialer/): a Data folder beside the program wins.
struct ShippedFiles {
    std::string dataParent;  // the folder whose Data/ holds the shipped databases, ending in "/"
    std::string userGuide;   // the user guide (it may be missing: documentation can be left out)
};
ShippedFiles FindShippedFiles(const std::string& programFolder);

// $XDG_RUNTIME_DIR, else "tovrilka-<uid>" in $TMPDIR (or /tmp), made 0700 when missing. The
// shared temporary folder lets any local user make that folder first, hold the lock in it and
// talk to the program through its socket, so it is used only when it is a real folder (not a
// link) owned by this user; one that others could enter is closed to them. Anything else is an
// error saying which folder and why. No trailing slash.
Result<std::string> RuntimeFolder();

// mkdir -p that treats an existing folder as success; false with errno set otherwise. The last
// folder of the path is made with `mode`; the parents with 0755.
bool MakeFolder(const std::string& path, mode_t mode = 0755);

// MakeFolder with 0700, and an existing folder of this user's made 0700 too (the recordings and
// the database are private).
bool MakePrivateFolder(const std::string& path);

}  // namespace tvk

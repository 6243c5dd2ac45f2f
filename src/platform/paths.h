#pragma once
// Where things live on a Linux desktop: the user's documents folder (XDG), the folder of the
// running executable (the install folder, whose Data/ holds the shipped databases) and the
// per-user runtime folder for the single-instance lock.
#include <string>

namespace tvk {

// $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of user-dirs.dirs, else $HOME/Documents.
// No trailing slash.
std::string DocumentsFolder();

// Folder of the running executable, with a trailing "/".
std::string InstallFolder();

// $XDG_RUNTIME_DIR, else a private folder under /tmp named after the user id. No trailing slash.
std::string RuntimeFolder();

// mkdir -p that treats an existing folder as success; false with errno set otherwise.
bool MakeFolder(const std::string& path);

}  // namespace tvk

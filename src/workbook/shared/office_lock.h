#pragma once
// Office programs on Linux do not lock a file they have open; they leave a lock file beside it:
// LibreOffice ".~lock.NAME#", Excel and WPS "~$NAME". While one lies there, a save of ours would
// be overwritten by theirs (or theirs would show the user an outdated sheet), so we do not write.
// A lock a crashed program left behind counts too: the user removes it by opening and closing
// the file in that program, as that program asks them to.
#include <optional>
#include <string>

namespace tvk {

// The lock file beside `path`, or beside the file a link at `path` points to; nothing when none.
std::optional<std::string> OfficeLockOf(const std::string& path);

}  // namespace tvk

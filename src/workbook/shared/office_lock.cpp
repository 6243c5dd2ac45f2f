/*
 * Finds an office program's lock file for a workbook, looking first beside the path as given and
 * then beside the file it resolves to, so that a lock next to the target of a link is found too.
 */
#include "workbook/shared/office_lock.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace tvk {
namespace {

std::optional<std::string> LockBeside(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The LibreOffice name is tried before the other; lstat finds a lock that is itself a symbolic
    // link, even one pointing nowhere.
    for (const std::string& lock : {folder + ".~lock." + name + "#", folder + "~$" + name}) {
        struct stat st {};
        if (::lstat(lock.c_str(), &st) == 0)
            return lock;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> OfficeLockOf(const std::string& path) {
    if (auto lock = LockBeside(path))
        return lock;
    char resolved[PATH_MAX];
    // The second look is made only when the resolved path differs; a path that cannot be resolved
    // ends with no lock.
    if (::realpath(path.c_str(), resolved) != nullptr && path != resolved)
        return LockBeside(resolved);
    return std::nullopt;
}

}  // namespace tvk

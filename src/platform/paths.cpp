/*
 * Works out where the program's folders are from environment variables, user-dirs.dirs and
 * /proc/self/exe, and creates folders. RuntimeFolder creates its fallback folder and then checks
 * it with lstat before trusting it.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace tvk {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Home() {
    std::string home = Env("HOME");
    // An unset or empty HOME gives "/tmp".
    return home.empty() ? std::string("/tmp") : home;
}

std::string StripSlash(std::string s) {
    // Keeps a lone "/" as it is; "/a//" becomes "/a".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// user-dirs.dirs holds lines like XDG_DOCUMENTS_DIR="$HOME/Dokumente".
std::string FromUserDirs() {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty())
        config = Home() + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    while (std::getline(in, line)) {
        // rfind with position 0 is a prefix test, so commented lines starting with '#' never
        // match; the first matching line decides.
        if (line.rfind(kKey, 0) != 0)
            continue;
        std::string v = line.substr(kKey.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        // With HOME=/home/u, "$HOME/Dokumente" becomes "/home/u/Dokumente"; substr(5) skips the
        // five characters of "$HOME".
        if (v.rfind("$HOME", 0) == 0)
            v = Home() + v.substr(5);
        // An empty or relative value returns "", so DocumentsFolder falls back to $HOME/Documents.
        if (v.empty() || v.front() != '/')
            return "";
        return v;
    }
    return "";
}

}  // namespace

std::string DocumentsFolder() {
    std::string dir = Env("XDG_DOCUMENTS_DIR");
    if (dir.empty() || dir.front() != '/')
        dir = FromUserDirs();
    if (dir.empty())
        dir = Home() + "/Documents";
    return StripSlash(dir);
}

std::string InstallFolder() {
    std::vector<char> buf(4096);
    // readlink writes no terminating NUL, so the length n builds the string; a failure gives the
    // current folder.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return "./";
    std::string exe(buf.data(), static_cast<size_t>(n));
    // "/opt/x/bin/prog" gives "/opt/x/bin/".
    return exe.substr(0, exe.rfind('/') + 1);
}

ShippedFiles FindShippedFiles(const std::string& programFolder) {
    struct stat st {};
    const bool dataBeside = ::stat((programFolder + "Data").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // <prefix>/bin/ -> <prefix>/: the folder above the program's, even through a relative path.
    std::string prefix = StripSlash(programFolder);
    const size_t slash = prefix.rfind('/');
    // "/usr/bin/" strips to "/usr/bin" and gives "/usr/"; "./" strips to "." with no slash and
    // gives "../".
    prefix = slash == std::string::npos ? std::string("../") : prefix.substr(0, slash + 1);
    ShippedFiles files;
    files.dataParent = dataBeside ? programFolder : prefix + "share/tovrilka-dialer/";
    files.userGuide = prefix + "share/doc/tovrilka-dialer/user-guide.md";
    return files;
}

Result<std::string> RuntimeFolder() {
    std::string dir = Env("XDG_RUNTIME_DIR");
    if (!dir.empty())
        return StripSlash(dir);
    std::string tmp = Env("TMPDIR");
    if (tmp.empty() || tmp.front() != '/')
        tmp = "/tmp";
    dir = StripSlash(tmp) + "/tovrilka-" + std::to_string(::geteuid());
    // An existing entry is accepted here because the lstat checks below decide whether it may be
    // used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Error{"cannot create the folder " + dir + ": " + std::strerror(errno)};
    struct stat st {};
    // lstat, not stat, so a symlink placed there is seen as a link rather than as its target.
    if (::lstat(dir.c_str(), &st) != 0)
        return Error{"cannot read the folder " + dir + ": " + std::strerror(errno)};
    const std::string fix = "; remove it or set XDG_RUNTIME_DIR to a folder of your own";
    if (!S_ISDIR(st.st_mode))
        return Error{dir + " is not a folder (a link or a file is there)" + fix};
    if (st.st_uid != ::geteuid()) {
        return Error{dir + " belongs to another user (uid " + std::to_string(st.st_uid) +
                     "), who could hold the lock and talk to Tovrilka Dialer" + fix};
    }
    // Clears group and other permission bits when any are set.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return Error{"cannot close the folder " + dir + " to other users: " + std::strerror(errno)};
    return dir;
}

bool MakeFolder(const std::string& path, mode_t mode) {
    // Parents first: a fresh account may not have its documents folder yet.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (slash + 1 < path.size())
            ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    // An existing file that is not a folder gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakePrivateFolder(const std::string& path) {
    if (!MakeFolder(path, 0700))
        return false;
    struct stat st {};
    // Only a folder this user owns is tightened; a failed chmod still returns true.
    if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return true;
}

}  // namespace tvk

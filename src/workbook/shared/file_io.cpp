#include "workbook/shared/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "workbook/shared/fd.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;

std::string Reason(int err) {
    return std::strerror(err);
}

FileStamp StampFrom(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

WorkbookError NotARegularFile(const std::string& path) {
    return MakeError(Code::kNotWorkbook, path + " is not a regular file");
}

// The extended attributes of `from` onto the open new file: user attributes, POSIX ACLs
// (system.posix_acl_*), security labels. One the file system or our rights refuse is left out,
// as a copy by cp --preserve=xattr leaves it out.
void CopyExtendedAttributes(const std::string& from, int to) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0)
        return;
    std::string names(static_cast<size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0)
        return;
    names.resize(static_cast<size_t>(size));
    std::string value;
    for (size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const ssize_t n = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (n < 0)
            continue;
        value.resize(static_cast<size_t>(n));
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0)
            continue;
        ::fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(got), 0);
    }
}

}  // namespace

bool StampOf(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    stamp = StampFrom(st);
    return true;
}

bool SameVersion(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

WorkbookResult<std::string> ReadWholeFile(const std::string& path, size_t maxBytes, FileStamp* stamp) {
    // Look before opening: the open() of a FIFO waits for a writer, and O_NONBLOCK below does not
    // help every kind of file (a stuck network mount).
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return NotARegularFile(path);
    // Without waiting, should the file have been swapped for a FIFO since that look.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return MakeError(Code::kMissing, "there is no file " + path);
        return MakeError(Code::kUnreadable, "cannot open " + path + ": " + Reason(errno));
    }
    if (::fstat(fd.get(), &st) != 0)
        return MakeError(Code::kUnreadable, "cannot read " + path + ": " + Reason(errno));
    if (!S_ISREG(st.st_mode))
        return NotARegularFile(path);
    if (stamp)
        *stamp = StampFrom(st);
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        return MakeError(Code::kTooLarge,
                         path + " is larger than " + std::to_string(maxBytes >> 20) + " MiB");
    }
    std::string data;
    data.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        // The file may grow while it is read: read on to the end, but never past the limit.
        if (have == data.size()) {
            if (data.size() > maxBytes)
                return MakeError(Code::kTooLarge, path + " is larger than allowed");
            data.resize(data.size() + 65536);
        }
        const ssize_t n = ::read(fd.get(), data.data() + have, data.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return MakeError(Code::kUnreadable, "cannot read " + path + ": " + Reason(errno));
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    data.resize(have);
    if (data.size() > maxBytes)
        return MakeError(Code::kTooLarge, path + " is larger than allowed");
    return data;
}

WorkbookStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                     const FileStamp* expected) {
    // The file a link points to is the one replaced; the link stays a link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        if (errno == ENOENT || errno == ENOTDIR)
            return MakeError(Code::kMissing, "the file " + path + " is gone");
        return MakeError(Code::kSaveFailed, "cannot find " + path + ": " + Reason(errno));
    }
    const std::string target = resolved;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return MakeError(Code::kMissing, "the file " + path + " is gone");
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
        return MakeError(Code::kReadOnly, path + " is read-only");

    const size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash);
    std::string tmp = folder + "/." + target.substr(slash + 1) + ".XXXXXX";
    Fd fd(::mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS) {
            return MakeError(Code::kFolderReadOnly,
                             "no new file may be made in the folder " + folder + ": " + Reason(err));
        }
        return MakeError(Code::kSaveFailed, "cannot create a file in " + folder + ": " + Reason(err));
    }
    auto fail = [&](const std::string& what) -> WorkbookStatus {
        const int err = errno;
        ::unlink(tmp.c_str());
        return MakeError(Code::kSaveFailed, what + ": " + Reason(err));
    };
    // Same permission bits and, where we may, the same owner as the original.
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0)
        return fail("cannot set the permissions of " + tmp);
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
        if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
            // Not allowed for an ordinary user; the file then belongs to whoever saved it.
        }
    }
    CopyExtendedAttributes(target, fd.get());
    if (!WriteAll(fd.get(), bytes))
        return fail("cannot write " + tmp);
    if (::fsync(fd.get()) != 0)
        return fail("cannot write " + tmp + " to the disk");
    if (fd.Close() != 0)
        return fail("cannot write " + tmp);
    if (expected) {
        FileStamp now;
        if (!StampOf(target, now) || !SameVersion(now, *expected)) {
            ::unlink(tmp.c_str());
            return MakeError(Code::kChanged, path + " was changed by another program since it was read");
        }
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        return fail("cannot replace " + path);
    // The rename itself reaches the disk with the folder.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return Done{};
}

}  // namespace tvk

#include "workbook/shared/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

WorkbookResult<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return MakeError(Code::kMissing, "there is no file " + path);
        return MakeError(Code::kUnreadable, "cannot open " + path + ": " + Reason(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return MakeError(Code::kUnreadable, "cannot read " + path + ": " + Reason(errno));
    if (!S_ISREG(st.st_mode))
        return MakeError(Code::kNotWorkbook, path + " is not a regular file");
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

WorkbookStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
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
    if (fd.get() < 0)
        return MakeError(Code::kSaveFailed, "cannot create a file in " + folder + ": " + Reason(errno));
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
    if (!WriteAll(fd.get(), bytes))
        return fail("cannot write " + tmp);
    if (::fsync(fd.get()) != 0)
        return fail("cannot write " + tmp + " to the disk");
    if (fd.Close() != 0)
        return fail("cannot write " + tmp);
    if (::rename(tmp.c_str(), target.c_str()) != 0)
        return fail("cannot replace " + path);
    // The rename itself reaches the disk with the folder.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return Done{};
}

}  // namespace tvk

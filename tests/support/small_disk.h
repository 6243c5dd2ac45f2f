#pragma once
// A small disk of its own for tests of a full disk: a tmpfs mounted over a folder, in a mount
// namespace of the test process (so a test that dies leaves no mount behind on the machine).
// Mounting needs CAP_SYS_ADMIN: where the test may not mount, Mount() says why and the test
// skips with that reason.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tvk::test {

class SmallDisk {
  public:
    SmallDisk() = default;
    ~SmallDisk() {
        if (!dir_.empty())
            ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts `bytes` of tmpfs over `dir` (which must exist). The reason when it cannot.
    std::optional<std::string> Mount(const std::string& dir, size_t bytes) {
        static bool ownNamespace = false;
        if (!ownNamespace) {
            if (::unshare(CLONE_NEWNS) != 0)
                return std::string("cannot make a mount namespace: ") + std::strerror(errno);
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("cannot make the mounts private: ") + std::strerror(errno);
            ownNamespace = true;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tvk-small-disk", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        dir_ = dir;
        return std::nullopt;
    }

    // Takes every byte left with one file.
    void Fill() {
        const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const std::vector<char> block(4096, 0);
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    // Gives the space back.
    void Free() { ::unlink((dir_ + "/filler").c_str()); }

  private:
    std::string dir_;
};

}  // namespace tvk::test

#pragma once
// Helpers for the transport tests: a real pseudo-terminal standing in for a box's serial port,
// and a sink that collects what readers deliver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/box_discovery.h"
#include "platform/unique_fd.h"

namespace tvk::test {

using Bytes = std::vector<uint8_t>;
// Upper bound for things that happen at once; only ever reached when something is broken.
inline constexpr std::chrono::seconds kPatience{5};

// Reads from fd until `count` bytes came or nothing more arrives within kPatience.
inline Bytes ReadBytes(int fd, size_t count) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        uint8_t buf[256];
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, count - got.size()));
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// The master side of a pseudo-terminal; the code under test opens slavePath().
class PtyMaster {
  public:
    PtyMaster() {
        master_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
            ADD_FAILURE() << "cannot open a pseudo-terminal";
            return;
        }
        char name[128] = {};
        ::ptsname_r(master_.get(), name, sizeof name);
        path_ = name;
        termios tio{};
        ::tcgetattr(master_.get(), &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master_.get(), TCSANOW, &tio);
    }
    const std::string& slavePath() const { return path_; }
    int fd() const { return master_.get(); }
    void Close() { master_.reset(); }

    void Write(const Bytes& bytes) const {
        ASSERT_EQ(::write(master_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    Bytes Read(size_t count) const { return ReadBytes(master_.get(), count); }

  private:
    UniqueFd master_;
    std::string path_;
};

// Collects delivered messages; tests wait for them with a bound.
class CollectingSink {
  public:
    DeviceMessageSink sink() {
        return [this](DeviceMessage m) {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(m));
            cv_.notify_all();
            return accept_;
        };
    }
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kPatience, [&] { return messages_.size() >= count; });
    }
    std::vector<DeviceMessage> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The data of every message with this code, in order.
    std::vector<Bytes> data(int code) {
        std::lock_guard lock(mutex_);
        std::vector<Bytes> out;
        for (const auto& m : messages_) {
            if (m.code == code)
                out.push_back(m.data);
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        messages_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<DeviceMessage> messages_;
    bool accept_ = true;
};

// Waits (bounded) until pred() holds, polling a condition the test cannot be told about.
template <class Pred>
bool Eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace tvk::test

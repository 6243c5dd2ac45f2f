#pragma once
// A stand-in for the hub across LocalApiHost: box state set by the test, and a record of every
// command the server handed over.
#include <atomic>
#include <mutex>
#include <ostream>
#include <vector>

#include "localapi/local_api_host.h"

namespace tvk {

// Found by argument-dependent lookup, so they live beside NetCommand.
inline bool operator==(const NetCommand& a, const NetCommand& b) {
    return a.kind == b.kind && a.text == b.text;
}
inline void PrintTo(const NetCommand& c, std::ostream* os) {
    *os << "{" << int(c.kind) << ", \"" << c.text << "\"}";
}

namespace test {

class RecordingHost final : public LocalApiHost {
  public:
    std::atomic<bool> box{true};
    std::atomic<bool> app{false};
    std::atomic<bool> phone{false};

    void SetResult(CommandResult r) {
        std::lock_guard lock(mutex_);
        result_ = std::move(r);
    }
    std::vector<NetCommand> Commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

    bool AnyBox() override { return box; }
    bool AnyAppLink() override { return app; }
    bool AnyPhoneLink() override { return phone; }
    CommandResult RunCommand(const NetCommand& command) override {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
        return result_;
    }

  private:
    mutable std::mutex mutex_;
    CommandResult result_;
    std::vector<NetCommand> commands_;
};

}  // namespace test
}  // namespace tvk

#pragma once
// Boxes that stand in for the hardware in unit tests: they record what would go on the wire, and
// a discovery that "plugs" and "unplugs" them as a test says.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <vector>

#include "device/box_discovery.h"

namespace tvk::test {

using Bytes = std::vector<uint8_t>;

class WireBox : public CDeviceBox {
  public:
    using Clock = std::chrono::steady_clock;
    explicit WireBox(std::u16string key, int kind = 1, bool usable = true) : usable_(usable) {
        SetKey(std::move(key));
        SetKind(kind);
    }
    bool WriteFrame(std::span<const uint8_t> data) override {
        std::lock_guard lock(mutex_);
        writes_.push_back({Clock::now(), Bytes(data.begin(), data.end())});
        return true;
    }
    bool CanWrite() const override { return usable_; }
    void Stop() override {
        BeginStop();
        stopped = true;
    }
    std::vector<Bytes> Frames() const {
        std::lock_guard lock(mutex_);
        std::vector<Bytes> out;
        for (const auto& w : writes_)
            out.push_back(w.second);
        return out;
    }
    std::vector<Clock::time_point> Times() const {
        std::lock_guard lock(mutex_);
        std::vector<Clock::time_point> out;
        for (const auto& w : writes_)
            out.push_back(w.first);
        return out;
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return writes_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        writes_.clear();
    }
    std::atomic<bool> stopped{false};

  private:
    bool usable_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, Bytes>> writes_;
};

// The boxes "on the system", as the test plugs and unplugs them.
class ListDiscovery : public BoxDiscovery {
  public:
    std::vector<std::shared_ptr<WireBox>> plugged;
    DeviceMessageSink sink;
    ScanResult Scan(const std::set<std::u16string>& known, const DeviceMessageSink& s) override {
        sink = s;
        ScanResult r;
        for (auto& b : plugged) {
            r.present.push_back(b->GetKey());
            if (!known.count(b->GetKey()))
                r.created.push_back(b);
        }
        return r;
    }
    void StartMonitoring(std::function<void()>) override {}
};

}  // namespace tvk::test

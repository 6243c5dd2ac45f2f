#pragma once
// A stand-in for the hub across MgmtHost: box state set by the test, a record of every request
// as a short text ("dial fixed 123", "sms hi [a,b]", "hang up"), and the missed-call queue of a
// real LocalNoticeState, as the hub shares it with the local API.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "common/text.h"
#include "localapi/local_notice_state.h"
#include "mgmt/mgmt_host.h"

namespace tvk::test {

class LinkHost final : public MgmtHost {
  public:
    std::atomic<bool> box{true};
    std::atomic<bool> app{false};
    std::atomic<bool> phone{false};
    LocalNoticeState notices;

    void SetDialResult(CommandResult r) {
        std::lock_guard lock(mutex_);
        dialResult_ = std::move(r);
    }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Waits until `count` requests were made (or 10 s passed); returns what was recorded.
    std::vector<std::string> WaitForRequests(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() >= count; });
        return requests_;
    }
    // Box-state queries and link starts seen so far, and waits for them to reach a number.
    int Queries() const {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    bool WaitForQueries(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return queries_ >= count; });
    }
    int Links() const {
        std::lock_guard lock(mutex_);
        return links_;
    }
    bool WaitForLinks(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return links_ >= count; });
    }

    bool AnyBox() override {
        Note([this] { ++queries_; });
        return box;
    }
    bool AnyAppLink() override { return app; }
    bool AnyPhoneLink() override { return phone; }
    CommandResult RequestDial(const std::u16string& number, bool viaPhone) override {
        Note([&] {
            requests_.push_back(std::string("dial ") + (viaPhone ? "phone " : "fixed ") + U8(number));
        });
        std::lock_guard lock(mutex_);
        return dialResult_;
    }
    void RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) override {
        std::string list;
        for (const auto& r : recipients)
            list += (list.empty() ? "" : ",") + U8(r);
        Note([&] { requests_.push_back("sms " + U8(content) + " [" + list + "]"); });
    }
    void RequestHangUp() override {
        Note([&] { requests_.push_back("hang up"); });
    }
    std::vector<std::u16string> MissedCalls() override {
        Note([this] { ++links_; });
        return notices.MissedCalls();
    }

  private:
    template <class F>
    void Note(F f) {
        {
            std::lock_guard lock(mutex_);
            f();
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CommandResult dialResult_;
    std::vector<std::string> requests_;
    int queries_ = 0;
    int links_ = 0;
};

}  // namespace tvk::test

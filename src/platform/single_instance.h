#pragma once
// One running instance per user: an flock on <runtime>/SinglePro.lock. The first instance also
// listens on the Unix socket <runtime>/SinglePro.sock; a second start connects there, asks the
// first to show its window ("show\n") and then ends.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tvk {

class SingleInstance {
public:
    enum class Outcome { kFirst, kAlreadyRunning, kError };

    // `onShowRequest` runs on the listener thread whenever a later start asks to be shown.
    SingleInstance(std::string runtimeFolder, std::function<void()> onShowRequest);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock. With kAlreadyRunning the running instance has been asked to show itself.
    Outcome Acquire();
    const std::string& error() const { return error_; }

private:
    void Listen();
    bool AskRunningInstanceToShow();

    std::string lockPath_, socketPath_;
    std::function<void()> onShow_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread listener_;
    std::string error_;
};

}  // namespace tvk

#pragma once
// One running instance per user: an flock on <runtime>/SinglePro.lock. The first instance also
// listens on the Unix socket <runtime>/SinglePro.sock; a second start connects there, asks the
// first to show its window ("show\n") or to open a tel: link it was started with
// ("open <link>\n"), and then ends.
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tvk {

class SingleInstance {
  public:
    enum class Outcome { kFirst, kAlreadyRunning, kError };

    // `onShowRequest` runs on the listener thread whenever a later start asks to be shown;
    // `onOpenRequest` when it hands over a link (without it, a link is a request to be shown).
    SingleInstance(std::string runtimeFolder, std::function<void()> onShowRequest,
                   std::function<void(const std::string& link)> onOpenRequest = nullptr);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock. With kAlreadyRunning the running instance has been asked to show itself,
    // or to open `link` when one is given.
    Outcome Acquire(const std::string& link = "");
    const std::string& error() const { return error_; }

  private:
    void Listen();
    bool AskRunningInstance(const std::string& request);
    void Handle(const std::string& request);

    std::string lockPath_, socketPath_;
    std::function<void()> onShow_;
    std::function<void(const std::string&)> onOpen_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread listener_;
    std::string error_;
};

}  // namespace tvk

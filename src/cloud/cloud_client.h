#pragma once
// The client of the cloud account service: one worker thread and one libcurl easy handle per
// request, no connection reuse, nothing retried. The worker performs one POST, reads the reply
// envelope (and, for a restore, the contacts in it) off the UI thread, and hands the result to
// the UI thread through the MessageLoop, in the order the replies arrive.
//
// Lifetime: the destructor stops the transfers in flight (libcurl's progress callback sees the
// stop within about a second), waits for their threads, and drops the results they would still
// have handed over. It must run on the UI thread, as every member function does.
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cloud/cloud_request.h"
#include "cloud/contact_transfer.h"
#include "cloud/envelope.h"
#include "common/message_loop.h"

namespace tvk {

class MessageLoop;

// The largest reply accepted: a restore of 100,000 contacts with long texts in every field takes
// about 40 MB; anything beyond 64 MiB is refused with a log line and never parsed.
inline constexpr size_t kCloudReplyCap = size_t{64} << 20;

struct TransferOptions {
    std::string cookieFile;  // cookie source and jar of every request; created 0600
    std::string proxy;       // "ip:port" when both proxy fields are set, else empty
    size_t replyCap = kCloudReplyCap;
};

enum class TransferOutcome {
    kReplied,        // the service answered (the envelope may still be unreadable)
    kTimedOut,       // libcurl 28
    kCannotConnect,  // refused, unreachable, unknown host or proxy (libcurl 7, 6, 5)
    kTooLarge,       // the reply passed the cap
    kFailed,         // anything else: the connection closed early, a broken reply, ...
};

struct CloudReply {
    int kind = 0;
    TransferOutcome outcome = TransferOutcome::kFailed;
    int transferCode = 0;                   // libcurl's result
    size_t bytes = 0;                       // size of the reply
    std::optional<CloudEnvelope> envelope;  // kReplied only; empty for no "{" or invalid JSON
    // A restore answered with code 1: the contacts of "data", read on the worker ("data" itself
    // is then left empty).
    std::vector<CloudContact> contacts;
};

class CloudClient {
  public:
    using ReplyHandler = std::function<void(CloudReply)>;
    // Runs on the worker before the transfer (a large body and its signature stay off the UI
    // thread).
    using RequestBuilder = std::function<CloudRequest()>;

    CloudClient(MessageLoop& loop, ReplyHandler onReply);
    ~CloudClient();
    CloudClient(const CloudClient&) = delete;
    CloudClient& operator=(const CloudClient&) = delete;

    // Starts a worker for the request and returns at once.
    void submit(CloudRequest request, TransferOptions options);
    void submit(RequestBuilder build, TransferOptions options);

    // Workers that have not finished yet.
    size_t inFlight() const;

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Start(RequestBuilder build, TransferOptions options);
    void Reap();

    MessageLoop& loop_;
    // Results are handed over through a weak pointer to the handler, so none reaches a client
    // that has gone. Only the UI thread touches it.
    std::shared_ptr<ReplyHandler> handler_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    std::list<Worker> workers_;  // UI thread only
};

// The transfer itself, on the calling thread (the worker; tests call it directly). `stop` ends
// it early when set. Never throws.
CloudReply PerformCloudRequest(const CloudRequest& request, const TransferOptions& options,
                               const std::atomic<bool>& stop);

// Creates the cookie file with mode 0600 when it is missing, and makes an existing one 0600.
bool PrepareCookieFile(const std::string& path);

}  // namespace tvk

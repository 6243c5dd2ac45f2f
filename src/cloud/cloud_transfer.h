#pragma once
// One request to the cloud account service over libcurl, on the calling thread: one easy handle
// per request, no connection reuse, nothing retried. The reply's envelope is read here too, so a
// caller on a worker thread hands the UI thread a reply that is ready to use.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cloud/cloud_limits.h"
#include "cloud/cloud_request.h"
#include "cloud/envelope.h"

namespace tvk {

struct TransferOptions {
    std::string cookieFile;  // cookie source and jar of every request; created 0600
    std::string proxy;       // "ip:port" when both proxy fields are set, else empty
    // The largest reply taken; the request kind's own limit (cloud_limits.h) holds as well.
    size_t replyCap = cloud_limits::kMaxReplyBytes;
};

// How a transfer ended; every outcome but kReplied is a failed request.
enum class TransferOutcome {
    kReplied,        // the service answered (the envelope may still be unreadable)
    kTimedOut,       // libcurl 28
    kCannotConnect,  // refused, unreachable, unknown host or proxy (libcurl 7, 6, 5)
    kTooLarge,       // the reply passed its kind's limits: size, nesting or values (cloud_limits.h)
    kFailed,         // anything else: the connection closed early, a broken reply, a stop, no memory
                     // left to read the reply, ...
};

struct CloudReply {
    CloudFlow flow = CloudFlow::kVersionCheck;
    TransferOutcome outcome = TransferOutcome::kFailed;
    int transferCode = 0;                   // libcurl's result
    size_t bytes = 0;                       // size of the reply
    std::optional<CloudEnvelope> envelope;  // kReplied only; empty for no "{" or invalid JSON
};

// Asked about once a second while the transfer runs; true ends it early (kFailed).
using TransferStop = std::function<bool()>;

// The transfer itself. Never throws: a reply that finds no memory to be read in is a failed
// request.
CloudReply PerformCloudRequest(const CloudRequest& request, const TransferOptions& options,
                               const TransferStop& stop = {});

// Creates the cookie file with mode 0600 when it is missing, and makes an existing one 0600.
bool PrepareCookieFile(const std::string& path);

}  // namespace tvk

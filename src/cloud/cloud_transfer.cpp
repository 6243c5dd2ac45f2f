/*
 * Sends one CloudRequest through its own libcurl easy handle and turns the result into a
 * CloudReply. The encoding picks one of two fixed header sets, and the request's cmd, random and
 * sign lines are appended to it. The body collects in a Sink capped by the smaller of the caller's
 * cap and the kind's limit, and Progress polls the stop function. OutcomeOf maps libcurl's code
 * and the sink's flags to an outcome, and only a kReplied reply has its envelope read.
 */
#include "cloud/cloud_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <span>

#include "common/log.h"

namespace tvk {
namespace {

// The two header sets, in the order the service expects them; the request's own cmd, random and
// sign lines follow.
constexpr const char* kJsonHeaders[] = {
    "Accept:text/html",
    "Accept-Language: zh-CN",
    "User-Agent: Tovrilka v1.0",
    "Accept-Encoding: gzip, deflate",
    "Content-Type: application/json;charset=utf-8",
    "Connection: Keep-Alive",
};
// Differs from the JSON set in its Accept line and in putting Content-Type before Accept-Encoding.
constexpr const char* kFormHeaders[] = {
    "Accept: application/json, application/xml, text/json, text/x-json, text/javascript, text/xml",
    "Accept-Language: zh-CN",
    "User-Agent: Tovrilka v1.0",
    "Content-Type: application/x-www-form-urlencoded",
    "Accept-Encoding: gzip, deflate",
    "Connection: Keep-Alive",
};

// curl_global_init is not thread-safe, so call_once runs it exactly once even when several workers
// send their first request together.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

// overflow and outOfMemory tell OutcomeOf why Append refused a chunk, since libcurl reports both
// only as a write error.
struct Sink {
    std::string data;
    size_t cap;
    bool overflow = false;
    bool outOfMemory = false;
};

// Called by libcurl (C code: nothing may be thrown through it).
size_t Append(char* ptr, size_t size, size_t count, void* user) {
    // The check comes before appending, so data never passes cap: with cap 8192 and 8000 bytes
    // held, a 300-byte chunk gives 8300 > 8192 and is refused whole.
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->data.size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    try {
        sink->data.append(ptr, n);
    } catch (const std::bad_alloc&) {
        sink->outOfMemory = true;
        return 0;
    }
    return n;
}

// A nonzero return aborts the transfer, which then falls to kFailed; an empty TransferStop is
// never called and never stops anything.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const TransferStop*>(user);
    return *stop && (*stop)() ? 1 : 0;
}

// The flags come first because a refused chunk shows up as a plain write error, which the switch
// alone would map to kFailed.
TransferOutcome OutcomeOf(CURLcode code, const Sink& sink) {
    if (sink.overflow)
        return TransferOutcome::kTooLarge;
    if (sink.outOfMemory)
        return TransferOutcome::kFailed;
    switch (code) {
        case CURLE_OK:
            return TransferOutcome::kReplied;
        case CURLE_OPERATION_TIMEDOUT:
            return TransferOutcome::kTimedOut;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return TransferOutcome::kCannotConnect;
        default:
            return TransferOutcome::kFailed;
    }
}

// Reads the envelope of a reply that came whole, as `reply` says how it ended.
void ReadReply(CloudReply& reply, std::string_view text, int kind) {
    // kNotJson leaves the outcome kReplied with no envelope; kOverLimit turns it into kTooLarge.
    // On bad_alloc the envelope is reset, so a reply that ran out of memory carries none.
    try {
        EnvelopeRead read = ReadEnvelope(text, reply.flow);
        switch (read.status) {
            case EnvelopeRead::kRead:
                reply.envelope = std::move(read.envelope);
                break;
            case EnvelopeRead::kNotJson:
                spdlog::debug("Cloud reply of kind {} is not JSON: {}", kind, read.why);
                break;
            case EnvelopeRead::kOverLimit:
                reply.outcome = TransferOutcome::kTooLarge;
                spdlog::warn("Cloud reply of kind {} refused: {}", kind, read.why);
                break;
        }
    } catch (const std::bad_alloc&) {
        reply.envelope.reset();
        reply.outcome = TransferOutcome::kFailed;
        spdlog::warn("Cloud reply of kind {} ({} bytes) not read: not enough memory", kind, text.size());
    }
}

}  // namespace

// O_CREAT with O_APPEND creates a missing file without truncating an existing jar, and O_NOFOLLOW
// makes open fail on a symbolic link. The mode given to open applies only to a new file, so fchmod
// sets 0600 on an existing one too.
bool PrepareCookieFile(const std::string& path) {
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        spdlog::warn("Cannot create the cookie file {}: {}", path, std::strerror(errno));
        return false;
    }
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

CloudReply PerformCloudRequest(const CloudRequest& request, const TransferOptions& options,
                               const TransferStop& stop) {
    CloudReply reply;
    reply.flow = request.flow;
    const int kind = CloudKind(request.flow);
    // An encoding outside the two sets is rejected before any handle is made, and the reply keeps
    // its defaults: kFailed, transferCode 0.
    if (request.encoding != kCloudJson && request.encoding != kCloudForm) {
        spdlog::error("Cloud request of kind {} has no header set {}; not sent", kind, request.encoding);
        return reply;
    }
    const bool form = request.encoding == kCloudForm;
    InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        spdlog::error("Cloud request of kind {} not sent: libcurl has no handle to give", kind);
        return reply;
    }
    curl_slist* headers = nullptr;
    for (const char* h :
         form ? std::span<const char* const>(kFormHeaders) : std::span<const char* const>(kJsonHeaders))
        headers = curl_slist_append(headers, h);
    for (const std::string* h : {&request.cmdHeader, &request.randomHeader, &request.signHeader})
        headers = curl_slist_append(headers, h->c_str());

    // The smaller limit wins: with the default replyCap of 64 MiB, a version check is capped at
    // its kind's 8 KiB.
    Sink sink{{}, std::min(options.replyCap, LimitsOf(request.flow).maxBytes)};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Only the service's own schemes: a base URL from the settings never reads a local file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (form)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (!options.proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, options.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The JSON set posts an empty body; both sets give the body's size so it is never measured
    // with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    // The header line above asks for gzip or deflate; this makes libcurl undo what the service
    // compressed before the envelope is read (our own header line stays the one sent).
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // Timeouts must not rely on signals in a program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Form requests get 10 s to connect and 30 s in all; JSON requests get 8 s for both.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, form ? 10L : 8L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, form ? 30L : 8L);
    // The same file is read for cookies to send and written with those received, so cookies one
    // request gets are sent by the next.
    if (!options.cookieFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, options.cookieFile.c_str());
        curl_easy_setopt(curl, CURLOPT_COOKIEJAR, options.cookieFile.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<TransferStop*>(&stop));
    // The transfer-info callback is only called once progress reporting is on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode code = curl_easy_perform(curl);
    // The cookie jar is written here.
    curl_easy_cleanup(curl);
    // The header list is used by the handle during the transfer, so it is freed only after
    // cleanup.
    curl_slist_free_all(headers);

    reply.transferCode = static_cast<int>(code);
    reply.outcome = OutcomeOf(code, sink);
    reply.bytes = sink.data.size();
    // A reply that fails its envelope limits becomes kTooLarge inside ReadReply, which logs that
    // itself; this kTooLarge branch is only for the size cap.
    switch (reply.outcome) {
        case TransferOutcome::kReplied:
            spdlog::debug("收到回应：{}", LogExcerpt(sink.data, cloud_limits::kLoggedReplyBytes));
            ReadReply(reply, sink.data, kind);
            break;
        case TransferOutcome::kTooLarge:
            spdlog::warn("Cloud reply of kind {} refused: larger than {} bytes", kind, sink.cap);
            break;
        default:
            // An allocation failure reaches here as a write error, so the sink's flag chooses the
            // message.
            if (sink.outOfMemory) {
                spdlog::warn("Cloud reply of kind {} not read: not enough memory after {} bytes", kind,
                             reply.bytes);
            } else {
                spdlog::warn("Cloud request of kind {} failed: {} (libcurl {})", kind,
                             curl_easy_strerror(code), reply.transferCode);
            }
            break;
    }
    return reply;
}

}  // namespace tvk

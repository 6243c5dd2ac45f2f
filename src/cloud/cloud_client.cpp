#include "cloud/cloud_client.h"

namespace tvk {
namespace {

// The payload of a request that needs no decode.
struct NoPayload {};

}  // namespace

CloudClient::CloudClient(MessageLoop& loop, std::string name) : worker_(loop, std::move(name)) {}

void CloudClient::Send(CloudRequest request, TransferOptions options, Done done) {
    Send([request = std::move(request)] { return request; }, std::move(options), std::move(done));
}

void CloudClient::Send(RequestBuilder build, TransferOptions options, Done done) {
    Send<NoPayload>(std::move(build), std::move(options), nullptr,
                    [done = std::move(done)](CloudReply reply, NoPayload) { done(std::move(reply)); });
}

std::shared_ptr<std::atomic<size_t>> CloudClient::Enter(const TransferOptions& options) {
    // On the UI thread, as before every request: the jar is the user's session.
    PrepareCookieFile(options.cookieFile);
    ++*inFlight_;
    return inFlight_;
}

}  // namespace tvk

#include "cloud/cloud_client.h"

#include "common/log.h"

namespace tvk {
namespace {

// The payload of a request that needs no decode.
struct NoPayload {};

}  // namespace

CloudClient::CloudClient(MessageLoop& loop, std::string name) : worker_(loop, std::move(name)) {}

void CloudClient::Send(CloudRequest request, TransferOptions options, Done done) {
    const CloudFlow flow = request.flow;
    Send(
        flow, [request = std::move(request)] { return request; }, std::move(options), std::move(done));
}

void CloudClient::Send(CloudFlow flow, RequestBuilder build, TransferOptions options, Done done) {
    Send<NoPayload>(flow, std::move(build), std::move(options), nullptr,
                    [done = std::move(done)](CloudReply reply, NoPayload) { done(std::move(reply)); });
}

CloudReply CloudClient::FailedRequest(CloudFlow flow, const std::exception& e) {
    spdlog::warn("Cloud request of kind {} failed on its worker: {}", CloudKind(flow), e.what());
    CloudReply reply;
    reply.flow = flow;
    reply.outcome = TransferOutcome::kFailed;
    return reply;
}

std::shared_ptr<std::atomic<size_t>> CloudClient::Enter(const TransferOptions& options) {
    // On the UI thread, as before every request: the jar is the user's session.
    PrepareCookieFile(options.cookieFile);
    ++*inFlight_;
    return inFlight_;
}

}  // namespace tvk

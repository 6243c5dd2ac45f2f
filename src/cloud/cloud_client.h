#pragma once
// The client of the cloud account service: requests go out one after another on the client's own
// Worker, each as PerformCloudRequest sends it, and each carries what becomes of its reply:
//  - an optional decode, run on the worker once the envelope is read (a restore's contact list,
//    which would otherwise hold the UI thread), and
//  - its completion, run on the UI thread through the MessageLoop with the reply and what the
//    decode made of it.
// The client itself knows no request's payload.
//
// Requests of one client wait for each other: holders keep one client per group of requests that
// may wait for each other, so that a slow request of one group never holds another's.
//
// Lifetime: the destructor (the Worker's) drops the queued requests and stops the transfer in
// flight (libcurl's progress callback sees the stop within about a second); no completion runs
// after it. It must run on the UI thread, as every member function does.
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "cloud/cloud_request.h"
#include "cloud/cloud_transfer.h"
#include "common/worker.h"

namespace tvk {

class MessageLoop;

class CloudClient {
  public:
    // Runs on the worker before the transfer (a large body and its signature stay off the UI
    // thread).
    using RequestBuilder = std::function<CloudRequest()>;
    // Runs on the worker when the service answered with an envelope; may take from it what it
    // returns (a restore leaves "data" empty once its contacts are read).
    template <class Payload>
    using Decode = std::function<Payload(CloudEnvelope& envelope)>;
    // Runs on the UI thread with the reply and what the decode returned (a default Payload when the
    // transfer failed or the envelope was unreadable).
    template <class Payload>
    using Completion = std::function<void(CloudReply reply, Payload payload)>;
    using Done = std::function<void(CloudReply reply)>;

    // `name` names the worker thread ("cloud-account", ...).
    CloudClient(MessageLoop& loop, std::string name);
    CloudClient(const CloudClient&) = delete;
    CloudClient& operator=(const CloudClient&) = delete;

    // Queues the request behind those sent before it and returns at once. A request built on
    // the worker names its flow here, so that its reply does even when building it failed.
    void Send(CloudRequest request, TransferOptions options, Done done);
    void Send(CloudFlow flow, RequestBuilder build, TransferOptions options, Done done);
    template <class Payload>
    void Send(CloudFlow flow, RequestBuilder build, TransferOptions options, Decode<Payload> decode,
              Completion<Payload> done);

    // Requests sent whose transfer has not ended yet.
    size_t InFlight() const { return *inFlight_; }

  private:
    template <class Payload>
    struct Result {
        CloudReply reply;
        Payload payload{};
    };
    // One request as its job on the worker does it.
    template <class Payload>
    static Result<Payload> Perform(const JobContext& job, CloudFlow flow, const RequestBuilder& build,
                                   const TransferOptions& options, const Decode<Payload>& decode);
    // The reply of a request whose building, transfer or decode threw: a failed request (logged).
    static CloudReply FailedRequest(CloudFlow flow, const std::exception& e);
    // Counts the request in; the job counts it out however it ends.
    std::shared_ptr<std::atomic<size_t>> Enter(const TransferOptions& options);

    std::shared_ptr<std::atomic<size_t>> inFlight_ = std::make_shared<std::atomic<size_t>>(0);
    Worker worker_;  // last: its destructor stops the job before the rest goes
};

template <class Payload>
CloudClient::Result<Payload> CloudClient::Perform(const JobContext& job, CloudFlow flow,
                                                  const RequestBuilder& build, const TransferOptions& options,
                                                  const Decode<Payload>& decode) {
    // Memory may run out anywhere on the way (a large backup's body, a restore's contacts): the
    // request then fails and says so, and the worker goes on.
    try {
        Result<Payload> result{PerformCloudRequest(build(), options, [&job] { return job.Stopping(); })};
        if (result.reply.envelope && decode)
            result.payload = decode(*result.reply.envelope);
        return result;
    } catch (const std::exception& e) {
        return Result<Payload>{FailedRequest(flow, e)};
    }
}

template <class Payload>
void CloudClient::Send(CloudFlow flow, RequestBuilder build, TransferOptions options, Decode<Payload> decode,
                       Completion<Payload> done) {
    auto count = Enter(options);
    worker_.Run<Result<Payload>>(
        [count = std::move(count), flow, build = std::move(build), options = std::move(options),
         decode = std::move(decode)](const JobContext& job) {
            struct Leave {
                std::atomic<size_t>& count;
                ~Leave() { --count; }
            } leave{*count};
            return Perform<Payload>(job, flow, build, options, decode);
        },
        [done = std::move(done)](Result<Payload> result) {
            done(std::move(result.reply), std::move(result.payload));
        });
}

}  // namespace tvk

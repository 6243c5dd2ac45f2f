#pragma once
// What every cloud account flow shares: the loop, the screen and notices, the service's settings,
// how requests travel (the cookie file, the proxy), the observer told when a flow ends, and what
// every reply goes through before the flow's own handling. Also LaterTurns, the step-per-turn work of
// the contact transfers on the UI thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/cloud_screen.h"
#include "app/cloud_settings.h"
#include "cloud/cloud_client.h"
#include "cloud/cloud_flow.h"

namespace tvk {

class CFileConfig;
class MessageLoop;
class UiShell;
struct CTvkDataSet;

// Failures that several flows tell alike.
inline constexpr const char16_t* kCannotConnect = u"无法连接到服务器";
inline constexpr const char16_t* kNetworkTimeout = u"网络超时，请稍后再试......";
inline constexpr const char16_t* kConnectionLost = u"与服务器的连接中断，请稍后再试";
inline constexpr const char16_t* kReplyTooLarge = u"服务器的回复过大，无法读取";
inline constexpr const char16_t* kReplyUnreadable = u"服务器的回复无法识别";
inline constexpr const char16_t* kSessionLost = u"登录已失效，请重新登录";
// The service's "msg" when the request's session is not logged in there (the service restarted,
// or the session ran out): the program is then no longer logged in either.
inline constexpr const char* kNotLoggedInMsg = "请先登录";

// Why a request that got no usable reply failed, in words for the user: nobody answered, no
// answer in time, the connection broke, the reply was too large, or it was not the service's.
std::u16string FailureReason(const CloudReply& reply);

// The text member `name` of a reply's "data", or "" when there is none.
std::u16string ReplyText(const Json::Value& data, const char* name);

class CloudFlowContext {
  public:
    // Told when a flow ends, successful or not (the command line waits for it).
    using FlowObserver = std::function<void(CloudFlow flow, bool ok)>;
    using Answered = std::function<void(const CloudEnvelope& envelope)>;
    using Failed = std::function<void(const CloudReply& reply)>;
    // Asked when the reply comes: false drops it unseen (its account is no longer logged in).
    using Wanted = std::function<bool()>;

    // `ini` holds the service's settings, `settings` the proxy; both are read at each request.
    CloudFlowContext(MessageLoop& loop, UiShell& shell, const CFileConfig& ini, const CTvkDataSet& settings,
                     std::string cookieFile);
    CloudFlowContext(const CloudFlowContext&) = delete;
    CloudFlowContext& operator=(const CloudFlowContext&) = delete;

    MessageLoop& Loop() { return loop_; }
    const CFileConfig& Ini() const { return ini_; }
    UiShell& Shell() { return shell_; }
    CloudScreen& Screen();
    // The open account window, or null.
    AccountWindowView* Window();
    void Notice(const std::u16string& text);
    // Sets the tip `label` of the account window when it is open.
    void SetTip(const char* label, const std::u16string& text);
    void Done(CloudFlow flow, bool ok);

    // The service's settings, or nothing when the flow's address is not set: the user is told
    // (only the log is, when `quiet`) and the flow ends.
    std::optional<CloudSettings> Service(CloudFlow flow, bool quiet = false);
    TransferOptions Transport() const;

    // Sends `request` on `client`; its reply goes through Answer() and, when it holds an
    // envelope, to `onAnswer`. A reply that is no longer `wanted` is dropped before.
    void Send(CloudClient& client, CloudRequest request, Answered onAnswer, Failed onFailure = {},
              Wanted wanted = {});
    // The same for a request of `flow` built on the worker.
    void Send(CloudClient& client, CloudFlow flow, CloudClient::RequestBuilder build, Answered onAnswer,
              Failed onFailure = {}, Wanted wanted = {});
    // The same with a decode on the worker, whose result comes with the envelope.
    template <class Payload>
    void Send(CloudClient& client, CloudRequest request, CloudClient::Decode<Payload> decode,
              std::function<void(const CloudEnvelope&, Payload)> onAnswer, Failed onFailure = {},
              Wanted wanted = {});
    // What every reply goes through first. A failed transfer, or a reply that holds no
    // envelope, goes to `onFailure` (by default TellFailure) and ends the flow. Returns the
    // envelope otherwise.
    const CloudEnvelope* Answer(const CloudReply& reply, const Failed& onFailure = {});
    // Tells the user why the request failed (FailureReason).
    void TellFailure(const CloudReply& reply);

    void SetFlowObserver(FlowObserver observer) { observer_ = std::move(observer); }
    void SetCookieFile(std::string path) { cookieFile_ = std::move(path); }

  private:
    static void LogRequest(const CloudRequest& request);
    // True (and logged) when `wanted` says the reply of `flow` is not wanted any more.
    static bool Unwanted(const Wanted& wanted, CloudFlow flow);

    MessageLoop& loop_;
    UiShell& shell_;
    const CFileConfig& ini_;
    const CTvkDataSet& settings_;
    std::string cookieFile_;
    FlowObserver observer_;
};

template <class Payload>
void CloudFlowContext::Send(CloudClient& client, CloudRequest request, CloudClient::Decode<Payload> decode,
                            std::function<void(const CloudEnvelope&, Payload)> onAnswer, Failed onFailure,
                            Wanted wanted) {
    LogRequest(request);
    const CloudFlow flow = request.flow;
    client.Send<Payload>(
        flow, [request = std::move(request)] { return request; }, Transport(), std::move(decode),
        [this, onAnswer = std::move(onAnswer), onFailure = std::move(onFailure), wanted = std::move(wanted)](
            CloudReply reply, Payload payload) {
            if (Unwanted(wanted, reply.flow))
                return;
            if (const CloudEnvelope* e = Answer(reply, onFailure))
                onAnswer(*e, std::move(payload));
        });
}

// Long work on the UI thread, a step per turn of the loop (so the window keeps answering
// meanwhile); a step posted by an owner that has gone by its turn does not run.
class LaterTurns {
  public:
    explicit LaterTurns(MessageLoop& loop) : loop_(loop) {}
    LaterTurns(const LaterTurns&) = delete;
    LaterTurns& operator=(const LaterTurns&) = delete;

    void Post(std::function<void()> step);

  private:
    MessageLoop& loop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tvk

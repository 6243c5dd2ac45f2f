/*
 * Shared plumbing for every cloud flow. Service reads the addresses anew at each call and ends the
 * flow when the one it needs is empty. Send wraps each flow's callbacks so a reply first passes
 * the `wanted` check, then Answer. Answer sends transfer failures to the flow's handler or a
 * default notice, reports the flow as failed, and passes only envelopes on. LaterTurns posts
 * UI-thread steps that are skipped once their owner is gone.
 */
#include "app/cloud_flow_context.h"

#include <utility>

#include "app/ui_shell.h"
#include "common/file_config.h"
#include "common/log.h"
#include "common/message_loop.h"
#include "common/text.h"

namespace tvk {

std::u16string ReplyText(const Json::Value& data, const char* name) {
    // A non-object `data`, a missing member or a non-string member all give "". Example:
    // {"nick":5} yields "" for "nick".
    const Json::Value& v = data.isObject() ? data[name] : Json::Value();
    // Invalid UTF-8 is converted lossily rather than refused.
    return v.isString() ? Utf8ToUtf16Lossy(v.asString()) : std::u16string();
}

std::u16string FailureReason(const CloudReply& reply) {
    switch (reply.outcome) {
        case TransferOutcome::kCannotConnect:
            return kCannotConnect;
        case TransferOutcome::kTimedOut:
            return kNetworkTimeout;
        case TransferOutcome::kTooLarge:
            return kReplyTooLarge;
        case TransferOutcome::kReplied:
            // Answer routes a reply here only when it lacks an envelope, so kReplied means
            // unreadable content.
            return kReplyUnreadable;  // the service answered, but not with its JSON
        case TransferOutcome::kFailed:
            break;
    }
    // Reached for kFailed and for any value outside the listed cases.
    return kConnectionLost;
}

CloudFlowContext::CloudFlowContext(MessageLoop& loop, UiShell& shell, const CFileConfig& ini,
                                   const CTvkDataSet& settings, std::string cookieFile)
    : loop_(loop), shell_(shell), ini_(ini), settings_(settings), cookieFile_(std::move(cookieFile)) {}

CloudScreen& CloudFlowContext::Screen() {
    return shell_.Cloud();
}

AccountWindowView* CloudFlowContext::Window() {
    return Screen().AccountWindow();
}

void CloudFlowContext::Notice(const std::u16string& text) {
    shell_.ShowNotice(text);
}

void CloudFlowContext::SetTip(const char* label, const std::u16string& text) {
    // Does nothing while no account window is open; the command line opens one first for this
    // reason.
    if (AccountWindowView* w = Window())
        w->SetText(label, text);
}

void CloudFlowContext::Done(CloudFlow flow, bool ok) {
    if (observer_)
        observer_(flow, ok);
}

// Feedback needs feedback_url, every other flow needs url. Example: kFeedback with an empty
// feedback_url shows the refusal in the feedback dialog, reports the flow failed and returns
// nothing.
std::optional<CloudSettings> CloudFlowContext::Service(CloudFlow flow, bool quiet) {
    CloudSettings s = ReadCloudSettings(ini_);
    const bool feedback = flow == CloudFlow::kFeedback;
    if (!(feedback ? s.feedbackUrl : s.url).empty())
        return s;
    const std::u16string text =
        feedback ? u"意见反馈服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] feedback_url）"
                 : u"云服务的地址尚未设置（TovrilkaDialer.ini 的 [cloud] url）";
    // Each branch tells someone, then the flow is reported failed, so an observer never waits for
    // a flow that never started.
    if (quiet) {
        spdlog::info("{}", U8(text));
    } else if (feedback) {
        Screen().ShowFeedbackResult(false, text);
    } else {
        Notice(text);
    }
    Done(flow, false);
    return std::nullopt;
}

TransferOptions CloudFlowContext::Transport() const {
    TransferOptions o;
    o.cookieFile = cookieFile_;
    // The proxy is read per request, and the cookie file is whatever SetCookieFile set last.
    o.proxy = ProxyAddress(settings_);
    return o;
}

void CloudFlowContext::LogRequest(const CloudRequest& request) {
    spdlog::debug("Cloud request {} ({})", CloudKind(request.flow), request.cmdHeader);
}

void CloudFlowContext::Send(CloudClient& client, CloudRequest request, Answered onAnswer, Failed onFailure,
                            Wanted wanted) {
    LogRequest(request);
    // The flow is copied before the request is moved into the builder, because the move empties
    // the request.
    const CloudFlow flow = request.flow;
    Send(
        client, flow, [request = std::move(request)] { return request; }, std::move(onAnswer),
        std::move(onFailure), std::move(wanted));
}

void CloudFlowContext::Send(CloudClient& client, CloudFlow flow, CloudClient::RequestBuilder build,
                            Answered onAnswer, Failed onFailure, Wanted wanted) {
    client.Send(flow, std::move(build), Transport(),
                [this, onAnswer = std::move(onAnswer), onFailure = std::move(onFailure),
                 wanted = std::move(wanted)](CloudReply reply) {
                    // Checked before Answer, so a dropped reply neither shows a failure nor
                    // reports the flow's end.
                    if (Unwanted(wanted, reply.flow))
                        return;
                    if (const CloudEnvelope* e = Answer(reply, onFailure))
                        onAnswer(*e);
                });
}

bool CloudFlowContext::Unwanted(const Wanted& wanted, CloudFlow flow) {
    // An empty `wanted` keeps every reply.
    if (!wanted || wanted())
        return false;
    spdlog::info("Cloud reply of kind {} dropped: the account that asked is no longer logged in",
                 CloudKind(flow));
    return true;
}

const CloudEnvelope* CloudFlowContext::Answer(const CloudReply& reply, const Failed& onFailure) {
    const int kind = CloudKind(reply.flow);
    // Both a failed transfer and a reply with no envelope take this path; only the second is
    // logged as a warning.
    if (reply.outcome != TransferOutcome::kReplied || !reply.envelope) {
        if (reply.outcome == TransferOutcome::kReplied)
            spdlog::warn("Cloud reply of kind {} holds no JSON envelope ({} bytes)", kind, reply.bytes);
        if (onFailure)
            onFailure(reply);
        else
            TellFailure(reply);
        // The flow is reported failed whether the failure went to the flow's handler or the
        // default notice.
        Done(reply.flow, false);
        return nullptr;
    }
    const CloudEnvelope& e = *reply.envelope;
    // Codes other than 1 are only logged here; the envelope still goes to the flow, which decides
    // what they mean.
    if (e.code != 1)
        spdlog::info("Cloud reply of kind {}: code {} {}", kind, e.code, LogExcerpt(e.msg));
    return &e;
}

void CloudFlowContext::TellFailure(const CloudReply& reply) {
    Notice(FailureReason(reply));
}

void LaterTurns::Post(std::function<void()> step) {
    // The weak pointer dies with this object's `alive_`, so a step posted before its owner was
    // destroyed is skipped.
    loop_.post([alive = std::weak_ptr<bool>(alive_), step = std::move(step)] {
        if (alive.lock())
            step();
    });
}

}  // namespace tvk

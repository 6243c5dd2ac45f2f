/*
 * Runs the version check and the feedback form against the cloud service through one client. Each
 * builds a request from the configured service, sends it, shows the reply on the cloud screen and
 * reports its flow as done to the context. A manual check sets manualCheck_, and it stays set
 * until the update dialog closes. Replies to any check arriving meanwhile are treated as manual.
 */
#include "app/updates_and_feedback.h"

#include <chrono>

#include "app/hub_constants.h"
#include "cloud/request_builders.h"
#include "cloud/version_compare.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {

UpdatesAndFeedback::UpdatesAndFeedback(CloudFlowContext& cloud)
    : cloud_(cloud), client_(cloud.Loop(), "cloud-service") {}

void UpdatesAndFeedback::CheckVersion(bool manual) {
    // Only ever set here, so an automatic check never clears a flag a manual one set.
    if (manual)
        manualCheck_ = true;
    // The automatic check at start-up stays quiet when no service is set.
    const auto s = cloud_.Service(CloudFlow::kVersionCheck, !manual);
    if (!s)
        return;
    // The automatic check's failures stay quiet: it runs at every start. One asked for says why.
    cloud_.Send(
        client_, VersionCheckRequest({s->url, s->salt}, makeRandom()),
        [this](const CloudEnvelope& e) { OnVersionReply(e); },
        [this](const CloudReply& reply) {
            if (manualCheck_)
                cloud_.TellFailure(reply);
        });
}

void UpdatesAndFeedback::OnVersionReply(const CloudEnvelope& e) {
    // Any code other than 1 is a refusal, and its message is shown even for the automatic check.
    if (e.code != 1) {
        cloud_.Notice(u"检查新版本失败:" + U16(e.msg));
        cloud_.Done(CloudFlow::kVersionCheck, false);
        return;
    }
    // A reply without data counts as success with nothing to announce.
    if (e.data.isNull()) {
        cloud_.Done(CloudFlow::kVersionCheck, true);
        return;
    }
    const std::u16string version = ReplyText(e.data, "version");
    const std::u16string url = ReplyText(e.data, "download_url");
    // Compared against kVersion, the running version. The "no new version" screen appears only for
    // a manual check.
    if (IsNewerVersion(version, url, U16(kVersion))) {
        spdlog::info("Version {} is published at {}", LogExcerpt(U8(version)), LogExcerpt(U8(url)));
        cloud_.Screen().ShowNewVersion(version, U8(url));
    } else if (manualCheck_) {
        cloud_.Screen().ShowNoNewVersion();
    }
    cloud_.Done(CloudFlow::kVersionCheck, true);
}

void UpdatesAndFeedback::SendFeedback(const std::u16string& content, const std::u16string& tel) {
    if (content.empty()) {
        cloud_.Screen().ShowFeedbackResult(false, u"请填写反馈内容");
        cloud_.Done(CloudFlow::kFeedback, false);
        return;
    }
    const auto s = cloud_.Service(CloudFlow::kFeedback);
    if (!s)
        return;
    // Milliseconds since the clock's epoch, sent in the request with the salt.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    cloud_.Send(
        client_, FeedbackRequest(s->feedbackUrl, s->salt, ms, U8(content), U8(tel), makeRandom()),
        [this](const CloudEnvelope& e) { OnFeedbackReply(e); },
        [this](const CloudReply& reply) {
            // Cannot-connect and time-out failures show their reason alone, while other failures
            // get the "提交失败:" prefix.
            const bool plain = reply.outcome == TransferOutcome::kCannotConnect ||
                               reply.outcome == TransferOutcome::kTimedOut;
            cloud_.Screen().ShowFeedbackResult(
                false, plain ? FailureReason(reply) : u"提交失败:" + FailureReason(reply));
        });
}

void UpdatesAndFeedback::OnFeedbackReply(const CloudEnvelope& e) {
    cloud_.Screen().ShowFeedbackResult(
        e.code == 1, e.code == 1 ? std::u16string(u"提交成功，感谢您的反馈") : u"提交失败:" + U16(e.msg));
    cloud_.Done(CloudFlow::kFeedback, e.code == 1);
}

}  // namespace tvk

#pragma once
// The version check (at start-up, and from the update dialog's "检查更新") and the feedback
// dialog's form. Their requests share one client of their own: the start-up check never holds a
// log-in or a contact transfer for its time-out.
#include <string>

#include "app/cloud_flow_context.h"
#include "cloud/cloud_client.h"

namespace tvk {

class UpdatesAndFeedback {
  public:
    explicit UpdatesAndFeedback(CloudFlowContext& cloud);

    // `manual`: asked for in the update dialog, which then also hears that nothing is newer.
    void CheckVersion(bool manual);
    // The update dialog closed: later checks are automatic again.
    void OnUpdateDialogClosed() { manualCheck_ = false; }
    // The feedback dialog's "提交".
    void SendFeedback(const std::u16string& content, const std::u16string& tel);

  private:
    void OnVersionReply(const CloudEnvelope& e);
    void OnFeedbackReply(const CloudEnvelope& e);

    CloudFlowContext& cloud_;
    bool manualCheck_ = false;
    CloudClient client_;  // last: no reply reaches the members above once they are gone
};

}  // namespace tvk

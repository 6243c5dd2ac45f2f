#pragma once
// The hub as the local HTTP API and the management link see it. Their threads call in here;
// everything that changes state is handed to the UI thread with MessageLoop::send, so a request
// dials, hangs up or sends exactly as a click would, one request after the other.
#include "localapi/local_api_host.h"
#include "mgmt/mgmt_host.h"

namespace tvk {

class CMainWndUI;

class ApiBridge : public LocalApiHost, public MgmtHost {
  public:
    explicit ApiBridge(CMainWndUI& hub) : hub_(hub) {}

    // Shared by both servers (any thread).
    bool AnyBox() override;
    bool AnyAppLink() override;
    bool AnyPhoneLink() override;

    // Local HTTP API.
    CommandResult RunCommand(const NetCommand& command) override;

    // Management link.
    CommandResult RequestDial(const std::u16string& number, bool viaPhone) override;
    void RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) override;
    void RequestHangUp() override;
    std::vector<std::u16string> MissedCalls() override;

  private:
    CMainWndUI& hub_;
};

}  // namespace tvk

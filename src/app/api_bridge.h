#pragma once
// The hub as the local HTTP API and the management link see it. Their threads call in here;
// everything that changes state is handed to the UI thread with MessageLoop::send, so a request
// dials, hangs up or sends exactly as a click would, one request after the other. It reaches the
// boxes, the notices other programs poll, the hub's dial and SMS rules and its local commands,
// never the rest of the hub.
#include "localapi/local_api_host.h"
#include "mgmt/mgmt_host.h"

namespace tvk {

class CTvkDevice;
class LocalNoticeState;
class MessageLoop;
class PhoneActions;

// The local HTTP API's commands as the hub runs them (hub_local_command.cpp); UI thread.
class LocalCommands {
  public:
    virtual ~LocalCommands() = default;
    virtual CommandResult RunLocalCommand(const NetCommand& command) = 0;
};

class ApiBridge : public LocalApiHost, public MgmtHost {
  public:
    ApiBridge(MessageLoop& loop, CTvkDevice& device, LocalNoticeState& notices, PhoneActions& phone,
              LocalCommands& commands)
        : loop_(loop), device_(device), notices_(notices), phone_(phone), commands_(commands) {}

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
    MessageLoop& loop_;
    CTvkDevice& device_;
    LocalNoticeState& notices_;
    PhoneActions& phone_;
    LocalCommands& commands_;
};

}  // namespace tvk

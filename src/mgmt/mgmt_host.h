#pragma once
// MgmtHost: what the management link needs from the rest of the program (the hub implements
// it). Every method is called on the link's listening thread.
#include <string>
#include <vector>

#include "localapi/command_result.h"

namespace tvk {

class MgmtHost {
  public:
    virtual ~MgmtHost() = default;
    virtual bool AnyBox() = 0;
    virtual bool AnyAppLink() = 0;    // some box has status bit 0
    virtual bool AnyPhoneLink() = 0;  // some box has status bit 2
    // Dials `number` on the fixed line (viaPhone false) or through the phone, with the call
    // window hidden; runs on the UI thread and returns what the dial flow did.
    virtual CommandResult RequestDial(const std::u16string& number, bool viaPhone) = 0;
    virtual void RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) = 0;
    virtual void RequestHangUp() = 0;
    // The queued missed calls, oldest first (not emptied).
    virtual std::vector<std::u16string> MissedCalls() = 0;
};

// Where the link listens and whom it accepts.
struct MgmtLinkSettings {
    uint16_t port = 9090;  // 0: the system picks a free port (see CServer::port)
    int backlog = 1;
    // The management system's address from its settings ("" accepts only peers on this
    // computer). Connections from any other address are closed at once.
    std::string allowedPeer;
};

}  // namespace tvk

#pragma once
// LocalApiHost: what the local HTTP API needs from the rest of the program (the hub implements
// it). Every method is called on a connection thread, several of them at the same time.
#include <cstdint>
#include <string>

#include "localapi/command_result.h"

namespace tvk {

// A command for the hub. The HTTP routes send kinds 0 to 3; 4 and 5 exist for other callers.
struct NetCommand {
    static constexpr uint8_t kDialFixed = 0;   // text: number (UTF-8), on the fixed line
    static constexpr uint8_t kDialMobile = 1;  // text: number (UTF-8), through the phone
    static constexpr uint8_t kHangUp = 2;      // text empty
    static constexpr uint8_t kSms = 3;         // text: the SMS JSON text (UTF-8)
    static constexpr uint8_t kRecordMode = 4;  // text "auto" / "hand"
    static constexpr uint8_t kRecording = 5;   // text "start" / "stop"
    uint8_t kind = 0;
    std::string text;
};

class LocalApiHost {
  public:
    virtual ~LocalApiHost() = default;
    virtual bool AnyBox() = 0;
    virtual bool AnyAppLink() = 0;    // some box has status bit 0
    virtual bool AnyPhoneLink() = 0;  // some box has status bit 2
    // Runs the command on the UI thread and returns when it has run (MessageLoop::send).
    virtual CommandResult RunCommand(const NetCommand& command) = 0;
};

}  // namespace tvk

#pragma once
// The management link's messages. Integers are int32 little-endian.
//   command from the management system: [type][text: bytes up to the first 0 byte or the end]
//   answer:  [type of the command][result 0/1][message in ASCII double quotes, GBK, no 0 byte]
//   pushes:  [1][number UTF-8]          one per queued missed call, when a link is made
//            [256][0 as one byte][number UTF-8]  incoming call
//            [2]                        hang-up
//            [3]                        off-hook
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mgmt/mgmt_host.h"

namespace tvk {

inline constexpr int32_t kMgmtDialFixed = 4096;
inline constexpr int32_t kMgmtDialMobile = 4097;
inline constexpr int32_t kMgmtSms = 4098;
inline constexpr int32_t kMgmtHangUp = 4099;

inline constexpr int32_t kPushMissedCall = 1;
inline constexpr int32_t kPushHangUp = 2;
inline constexpr int32_t kPushOffHook = 3;
inline constexpr int32_t kPushIncomingCall = 256;

inline constexpr int kMaxSmsRecipientsPerSend = 20;

struct MgmtCommand {
    int32_t type = 0;
    std::string text;
};

// One received chunk as a command; none when the chunk is too short to hold the type.
std::optional<MgmtCommand> ParseMgmtCommand(std::string_view chunk);

std::string EncodeInt32(int32_t value);
std::string EncodeAnswer(int32_t type, int32_t result, std::u16string_view message);
std::string EncodeMissedCall(std::u16string_view number);
std::string EncodeIncomingCall(std::u16string_view number);

// Cuts what the link receives into commands. One receive is one command, except an SMS command
// whose JSON object has not ended yet: its text is gathered from the following receives until
// the object is complete, or a 0 byte ends the text. A receive that begins with a command type
// starts a new command (dropping an unfinished one); an unfinished SMS is also dropped when
// its rest does not come within kGatherTime (the late rest with it) or it grows past
// kMaxCommandBytes (the largest body the local HTTP API takes). Dropped commands are logged and
// get no answer, like invalid JSON.
class MgmtCommandReader {
  public:
    static constexpr size_t kMaxCommandBytes = 64 * 1024;
    static constexpr std::chrono::seconds kGatherTime{5};

    // The command this receive completes, if any.
    std::optional<MgmtCommand> Feed(std::string_view chunk, std::chrono::steady_clock::time_point now);

  private:
    std::string pending_;  // the unfinished SMS command: type and text so far
    std::chrono::steady_clock::time_point since_;
};

// Runs one command through the host and hands its answer (if it has one) to `answer`, in the
// order the management system sees them: a dial runs before its answer, an SMS or hang-up is
// answered before it is requested. Unknown types and SMS texts that are not JSON get no answer.
void HandleMgmtCommand(const MgmtCommand& command, MgmtHost& host,
                       const std::function<void(std::string)>& answer);

}  // namespace tvk

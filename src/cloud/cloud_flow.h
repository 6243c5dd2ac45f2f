#pragma once
// The flows of the cloud account service, one per kind of request it answers, and what the wire
// and the logs call each: the command word after "cmd: " and the service's own number of the
// request kind (the logs name requests by it).
#include <cstddef>
#include <iterator>
#include <string_view>

namespace tvk {

enum class CloudFlow { kCode, kRegister, kLogin, kReset, kBackup, kRestore, kVersionCheck, kFeedback };

struct CloudFlowWire {
    CloudFlow flow;
    int kind;                  // the service's number of the request kind
    std::string_view command;  // the word after "cmd: ", also signed as "cmd"
};

// In the order of CloudFlow.
inline constexpr CloudFlowWire kCloudFlowWire[] = {
    {CloudFlow::kCode, 22, "get_sms"},  // a verification code by SMS
    {CloudFlow::kRegister, 4, "reg"},
    {CloudFlow::kLogin, 5, "login"},
    {CloudFlow::kReset, 7, "set_new_pwd"},
    {CloudFlow::kBackup, 36, "sync"},      // the contact book up to the service
    {CloudFlow::kRestore, 32, "get_all"},  // the contact book back from it
    {CloudFlow::kVersionCheck, 62, "get_new_version"},
    {CloudFlow::kFeedback, 100, "add"},  // our own number: the feedback form has no kind of its own
};

constexpr const CloudFlowWire& WireOf(CloudFlow flow) {
    return kCloudFlowWire[static_cast<size_t>(flow)];
}
constexpr int CloudKind(CloudFlow flow) {
    return WireOf(flow).kind;
}
constexpr std::string_view CloudCommand(CloudFlow flow) {
    return WireOf(flow).command;
}

static_assert([] {
    for (size_t i = 0; i < std::size(kCloudFlowWire); ++i) {
        if (static_cast<size_t>(kCloudFlowWire[i].flow) != i)
            return false;
    }
    return std::size(kCloudFlowWire) == static_cast<size_t>(CloudFlow::kFeedback) + 1;
}());

}  // namespace tvk

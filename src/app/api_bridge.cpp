/*
 * Carries requests from the API threads to the hub. Each change of state is handed to the UI
 * thread with MessageLoop::send. Its lambdas capture locals by reference and their result is read
 * after send returns, so send must have run them by then. When send returns false the loop has
 * ended, and the caller gets kEnded.
 */
#include "app/api_bridge.h"

#include "app/phone_actions.h"
#include "common/message_loop.h"
#include "device/tvk_device.h"
#include "localapi/local_notice_state.h"

namespace tvk {
namespace {

const CommandResult kEnded{false, u"程序正在退出"};

}  // namespace

// The Any* queries call the device directly without the loop, which makes them callable from any
// thread.
bool ApiBridge::AnyBox() {
    return device_.AnyBox();
}
bool ApiBridge::AnyAppLink() {
    return device_.AnyAppLink();
}
bool ApiBridge::AnyPhoneLink() {
    return device_.AnyPhoneLink();
}

CommandResult ApiBridge::RunCommand(const NetCommand& command) {
    CommandResult result;
    // RunLocalCommand fills the local result on the UI thread.
    if (!loop_.send([&] { result = commands_.RunLocalCommand(command); }))
        return kEnded;
    return result;
}

CommandResult ApiBridge::RequestDial(const std::u16string& number, bool viaPhone) {
    CommandResult result;
    // The management system's calls run with the call window hidden.
    if (!loop_.send([&] {
            result.ok = phone_.DialForProgram(number, viaPhone, false);
            // The refusal is read in the same UI-thread step as the dial, so no other request can
            // change it in between.
            if (!result.ok)
                result.refusal = phone_.LastRefusal();
        })) {
        return kEnded;
    }
    return result;
}

void ApiBridge::RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) {
    // Each recipient gets an empty name, from a vector of empty strings as long as the recipient
    // list.
    loop_.send([&] { phone_.SendSms(std::vector<std::u16string>(recipients.size()), recipients, content); });
}

void ApiBridge::RequestHangUp() {
    // send's result is ignored here and in RequestSms, so after shutdown the request is dropped
    // without any answer.
    loop_.send([&] { device_.SendCommand(18); });
}

std::vector<std::u16string> ApiBridge::MissedCalls() {
    // Read from notices_ directly, not through the loop.
    return notices_.MissedCalls();
}

}  // namespace tvk

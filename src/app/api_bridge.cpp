#include "app/api_bridge.h"

#include "app/main_window.h"
#include "common/log.h"
#include "common/text.h"

namespace tvk {
namespace {

const CommandResult kEnded{false, u"程序正在退出"};

}  // namespace

bool ApiBridge::AnyBox() {
    return hub_.Device().AnyBox();
}
bool ApiBridge::AnyAppLink() {
    return hub_.Device().AnyAppLink();
}
bool ApiBridge::AnyPhoneLink() {
    return hub_.Device().AnyPhoneLink();
}

CommandResult ApiBridge::RunCommand(const NetCommand& command) {
    CommandResult result;
    if (!hub_.Loop().send([&] { result = hub_.RunLocalCommand(command); }))
        return kEnded;
    return result;
}

CommandResult ApiBridge::RequestDial(const std::u16string& number, bool viaPhone) {
    CommandResult result;
    // The management system's calls run with the call window hidden.
    if (!hub_.Loop().send([&] {
            result.ok = hub_.Dial(number, viaPhone, false);
            if (!result.ok)
                result.refusal = hub_.LastRefusal();
        })) {
        return kEnded;
    }
    return result;
}

void ApiBridge::RequestSms(const std::u16string& content, const std::vector<std::u16string>& recipients) {
    hub_.Loop().send(
        [&] { hub_.SendSms(std::vector<std::u16string>(recipients.size()), recipients, content); });
}

void ApiBridge::RequestHangUp() {
    hub_.Loop().send([&] { hub_.Device().SendCommand(18); });
}

std::vector<std::u16string> ApiBridge::MissedCalls() {
    return hub_.Notices().MissedCalls();
}

}  // namespace tvk

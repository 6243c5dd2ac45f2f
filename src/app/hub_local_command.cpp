// The commands of the local HTTP API, run on the UI thread.
#include <optional>

#include "app/hub.h"
#include "common/log.h"
#include "common/text.h"
#include "device/box_protocol.h"
#include "localapi/sms_request.h"

namespace tvk {

CommandResult CMainWndUI::RunLocalCommand(const NetCommand& command) {
    CommandResult result;
    auto refused = [&](bool ok) {
        result.ok = ok;
        if (!ok)
            result.refusal = lastRefusal_;
    };
    switch (command.kind) {
        case NetCommand::kDialFixed:
        case NetCommand::kDialMobile: {
            const bool viaPhone = command.kind == NetCommand::kDialMobile;
            spdlog::info("{}{}", viaPhone ? "网络手机拨号请求：" : "网络固话拨号请求：", command.text);
            auto number = Utf8ToUtf16(command.text);
            if (!number) {
                result = {false, u"拨号失败，号码不能为空。"};
                break;
            }
            refused(DialForProgram(*number, viaPhone, true));
            break;
        }
        case NetCommand::kHangUp:
            device_.SendCommand(18);
            break;
        case NetCommand::kSms: {
            // Read as the route read it when it answered: the same recipients and text.
            const std::optional<SmsRequest> sms = ReadSmsRequest(command.text);
            if (!sms) {
                result = {false, u"发送短信失败，参数不能为空。"};
                break;
            }
            refused(SendSms(std::vector<std::u16string>(sms->numbers.size()), sms->numbers, sms->content));
            break;
        }
        case NetCommand::kRecordMode:
            // Manual control lets the call windows' record buttons work; automatic leaves it to the box.
            SetRecControl(command.text == "hand" ? 1 : 0);
            break;
        case NetCommand::kRecording:
            if (command.text == "start") {
                if (device_.AnyBox())
                    device_.Enqueue(nullptr, ShortCommand(kCmdRecordStart));
            } else if (command.text == "stop") {
                device_.Enqueue(nullptr, ShortCommand(kCmdRecordStop));
            }
            break;
        default:
            break;
    }
    return result;
}

}  // namespace tvk

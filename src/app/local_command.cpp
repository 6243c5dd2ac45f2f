// The commands of the local HTTP API, run on the UI thread.
#include <json/json.h>

#include <memory>

#include "app/main_window.h"
#include "common/log.h"
#include "common/text.h"
#include "device/box_protocol.h"

namespace tvk {
namespace {

// The SMS request JSON: {"list":[{"number":"..."}, ...], "content":"..."}; the routes checked
// its shape already.
bool ParseSmsRequest(const std::string& json, std::vector<std::u16string>& numbers, std::u16string& content) {
    // Fails only on unparsable text, a non-object root or a non-array `list`.
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &errors) || !root.isObject())
        return false;
    const Json::Value& list = root["list"];
    if (!list.isArray())
        return false;
    // An item that is not an object or has no string `number` still adds an empty number, so
    // positions keep matching the list.
    for (const auto& item : list) {
        const Json::Value& n = item.isObject() ? item["number"] : Json::Value();
        numbers.push_back(n.isString() ? Utf8ToUtf16Lossy(n.asString()) : u"");
    }
    const Json::Value& c = root["content"];
    // A missing or non-string content becomes empty rather than failing.
    content = c.isString() ? Utf8ToUtf16Lossy(c.asString()) : u"";
    return true;
}

}  // namespace

CommandResult CMainWndUI::RunLocalCommand(const NetCommand& command) {
    CommandResult result;
    // The refusal text is taken only when the call failed, after `Dial` or `SendSms` returned.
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
            // A number that does not convert to UTF-16 is refused before any dialling.
            if (!number) {
                result = {false, u"拨号失败，号码不能为空。"};
                break;
            }
            refused(Dial(*number, viaPhone, true));
            break;
        }
        case NetCommand::kHangUp:
            SendCommand(18);
            break;
        case NetCommand::kSms: {
            std::vector<std::u16string> numbers;
            std::u16string content;
            if (!ParseSmsRequest(command.text, numbers, content)) {
                result = {false, u"发送短信失败，参数不能为空。"};
                break;
            }
            // One empty name per number, so both lists have the same length.
            refused(SendSms(std::vector<std::u16string>(numbers.size()), numbers, content));
            break;
        }
        case NetCommand::kRecordMode:
            // Manual control lets the call windows' record buttons work; automatic leaves it to the box.
            SetRecControl(command.text == "hand" ? 1 : 0);
            break;
        case NetCommand::kRecording:
            if (command.text == "start") {
                // Start needs a box; stop is queued whether or not one is present. Any other text
                // does nothing.
                if (AnyBox())
                    Enqueue(nullptr, ShortCommand(kCmdRecordStart));
            } else if (command.text == "stop") {
                Enqueue(nullptr, ShortCommand(kCmdRecordStop));
            }
            break;
        // Unknown kinds return the default result.
        default:
            break;
    }
    return result;
}

}  // namespace tvk

/*
 * Builds the body of each local API answer. RouteRequest looks the path up in the route table and
 * turns away anything that is not a reply route. Otherwise it dispatches by path to a handler. The
 * command handlers first check which links the host has, then validate parameters, run one
 * NetCommand through the host and report a numeric code with ActionAnswer. The status and incoming
 * handlers read and clear LocalNoticeState and render the result as styled JSON.
 */
#include "localapi/local_routes.h"

#include <json/value.h>

#include <optional>
#include <string_view>

#include "common/text.h"
#include "localapi/api_document.h"
#include "localapi/dial_number.h"
#include "localapi/local_route_table.h"
#include "localapi/sms_request.h"
#include "localapi/styled_json.h"

namespace tvk {
namespace {

// The refusal text for too many recipients states the same figure.
constexpr size_t kMaxSmsRecipients = 20;

// An absent parameter gives an empty string, so callers treat absent and empty alike.
std::string Param(const HttpRequest& request, const std::string& name) {
    const auto it = request.params.find(name);
    return it == request.params.end() ? std::string() : it->second;
}

// Text counts as valid exactly when its conversion to UTF-16 succeeds.
bool ValidUtf8(std::string_view text) {
    return Utf8ToUtf16(text).ok();
}

// A refused command gives code 3 with the hub's refusal text; otherwise code 0 with `success`.
std::string CommandAnswer(const CommandResult& result, std::string_view success) {
    if (!result.ok)
        return ActionAnswer(3, U8(result.refusal));
    return ActionAnswer(0, success);
}

// Codes: 1 no box, 2 mobile dialling without an app or phone link, 3 bad input, unknown type or a
// refused command, 0 dialled. The box check comes before any parameter check.
std::string Call(const HttpRequest& request, LocalApiHost& host) {
    if (!host.AnyBox())
        return ActionAnswer(1, "固话拨号失败，盒子未连接。");
    const std::string number = Param(request, "number");
    // A number that is not UTF-8 cannot be dialled either; it is refused as a missing one.
    if (number.empty() || !ValidUtf8(number))
        return ActionAnswer(3, "拨号失败，号码不能为空。");
    const std::string type = Param(request, "type");
    const bool dialString = IsDialString(U16(number));
    // The type is tested only by exact text, so an unknown type is refused even when the number is
    // well formed.
    if (type == "tel") {
        if (!dialString)
            return ActionAnswer(3, U8(kWrongNumberText));
        return CommandAnswer(host.RunCommand({NetCommand::kDialFixed, number}), "固话拨号成功。");
    }
    if (type == "mobile") {
        if (!host.AnyAppLink() && !host.AnyPhoneLink()) {
            return ActionAnswer(2, "手机拨号失败，主叫手机未连接到Tovrilka拨号盒。");
        }
        // For mobile the link check comes first, so a bad number with no link reports code 2.
        if (!dialString)
            return ActionAnswer(3, U8(kWrongNumberText));
        return CommandAnswer(host.RunCommand({NetCommand::kDialMobile, number}), "手机拨号成功。");
    }
    return ActionAnswer(3, "拨号失败，未知的拨号方式。");
}

// The command's result is not read: with a box connected the answer is always success.
std::string HangUp(LocalApiHost& host) {
    if (!host.AnyBox())
        return ActionAnswer(1, "挂机失败，盒子未连接。");
    host.RunCommand({NetCommand::kHangUp, std::string()});
    return ActionAnswer(0, "挂机成功。");
}

// Codes: 1 no box, 2 no app link, 4 missing, unreadable or out-of-range request, 0 forwarded.
std::string Sms(const HttpRequest& request, LocalApiHost& host) {
    if (!host.AnyBox())
        return ActionAnswer(1, "发送短信失败，盒子未连接。");
    if (!host.AnyAppLink())
        return ActionAnswer(2, "发送短信失败，手机未连接到Tovrilka拨号盒。");
    // The parameter was decoded once with the body; the JSON inside is encoded once more.
    const std::string text = DecodeParamValue(Param(request, "data"));
    const std::optional<SmsRequest> sms =
        text.empty() || !ValidUtf8(text) ? std::nullopt : ReadSmsRequest(text);
    if (!sms)
        return ActionAnswer(4, "发送短信失败，参数不能为空。");
    // Counted as the hub will send: only the recipients that have a number.
    const size_t recipients = sms->numbers.size();
    if (recipients < 1)
        return ActionAnswer(4, "发送短信失败，没有发送的目标人群。");
    if (recipients > kMaxSmsRecipients)
        return ActionAnswer(4, "发送短信失败，发送的目标人群不能超过20人。");
    if (sms->content.empty())
        return ActionAnswer(4, "发送短信失败，短信内容不能为空。");
    // The hub receives the decoded JSON text, not the parsed SmsRequest.
    host.RunCommand({NetCommand::kSms, text});
    return ActionAnswer(0, "转发短信成功。");
}

// kMessages is indexed by notice.type, which TakeStatusNotice sets only to 0 through 3.
std::string Status(LocalNoticeState& notices) {
    static constexpr const char* kMessages[] = {"无消息", "挂机通知", "摘机通知", "录音文件"};
    const LocalNoticeState::StatusNotice notice = notices.TakeStatusNotice();
    Json::Value answer(Json::objectValue);
    answer["code"] = 0;
    answer["msg"] = kMessages[notice.type];
    answer["type"] = notice.type;
    if (notice.type == 3)
        answer["rpath"] = U8(notice.rpath);
    return StyledJson(answer);
}

// A pending call wins over missed calls, since TakeIncoming returns one or the other. With
// neither, "data" is JSON null.
std::string Incoming(LocalNoticeState& notices, std::time_t now) {
    LocalNoticeState::IncomingNotice notice = notices.TakeIncoming(now);
    Json::Value answer(Json::objectValue);
    answer["code"] = 0;
    if (!notice.number.empty()) {
        Json::Value call(Json::objectValue);
        call["number"] = U8(notice.number);
        call["type"] = notice.line;
        // Appending to a null Json::Value turns it into an array, so "data" becomes a one-element
        // list.
        answer["data"].append(call);
        answer["msg"] = notice.line == 1 ? "固话来电" : "手机来电";
    } else if (!notice.missed.empty()) {
        for (const std::u16string& number : notice.missed) {
            Json::Value call(Json::objectValue);
            call["number"] = U8(number);
            // Type 0 marks a missed call, unlike the line kinds 1 and 2.
            call["type"] = 0;
            answer["data"].append(call);
        }
        answer["msg"] = "未接来电";
    } else {
        answer["data"] = Json::Value();
        answer["msg"] = "无消息";
    }
    return StyledJson(answer);
}

}  // namespace

std::string RouteRequest(const HttpRequest& request, LocalApiHost& host, LocalNoticeState& notices,
                         std::time_t now) {
    const std::string& path = request.path;
    // A stream or server-kind entry reaching here is answered as unknown, the same as a path that
    // is not in the table.
    const LocalRouteEntry* route = FindLocalRoute(path);
    // The stream is served only to a GET (the server hands it over before it comes here).
    if (!route || route->kind != RouteKind::kReply)
        return ActionAnswer(-1, "操作失败，未知的请求方式。");
    if (path == "/api/call")
        return Call(request, host);
    if (path == "/api/hangup")
        return HangUp(host);
    if (path == "/api/sms")
        return Sms(request, host);
    // Both are answered with an empty body.
    if (path == "/api/recording" || path == "/api/setting")
        return std::string();
    if (path == "/api/status")
        return Status(notices);
    if (path == "/api/incoming")
        return Incoming(notices, now);
    // A fixed reply body, whatever the request holds.
    if (path == "comet")
        return "{\"msg\":123, \"timestamp\":8080}";
    if (path == kDocumentTarget)
        return std::string(ApiDocument());
    // A table entry without an answer here is a fault the route-table test catches.
    return ActionAnswer(-1, "操作失败，未知的请求方式。");
}

}  // namespace tvk

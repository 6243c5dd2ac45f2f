/*
 * Decodes management-link commands and builds the binary messages sent back. A command is a 4-byte
 * little-endian type followed by text up to the first zero byte. MgmtCommandReader joins an SMS
 * command whose JSON body arrives over several chunks. HandleMgmtCommand dispatches by type to
 * handlers that check the host's state in a fixed order and reply at most once through the answer
 * callback. Answers are the type and result as 4-byte little-endian integers followed by the
 * quoted message in GBK.
 */
#include "mgmt/mgmt_command.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "localapi/dial_number.h"

namespace tvk {
namespace {

constexpr const char16_t* kNoBox = u"操作失败，没有连接Tovrilka拨号盒。";
constexpr const char16_t* kNoPhone = u"操作失败，拨号盒未连接手机。";

// Little-endian: bytes 01 00 00 00 read as 1. Every caller checks first that four bytes are there.
int32_t ReadInt32(std::string_view bytes) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

std::u16string DialAnswerText(const CommandResult& result, const char16_t* success) {
    return result.ok ? std::u16string(success) : result.refusal;
}

// The checks run as box, number length, then dial syntax; the first failure answers with result 0
// and RequestDial is not reached.
void DialFixed(const std::u16string& number, MgmtHost& host, const std::function<void(std::string)>& answer) {
    if (!host.AnyBox())
        return answer(EncodeAnswer(kMgmtDialFixed, 0, kNoBox));
    if (number.size() < 3)
        return answer(EncodeAnswer(kMgmtDialFixed, 0, u"操作失败，号码不能为空。"));
    if (!IsDialString(number))
        return answer(EncodeAnswer(kMgmtDialFixed, 0, kWrongNumberText));
    const CommandResult r = host.RequestDial(number, false);
    answer(EncodeAnswer(kMgmtDialFixed, r.ok ? 1 : 0, DialAnswerText(r, u"固话拨号成功。")));
}

void DialMobile(const std::u16string& number, MgmtHost& host,
                const std::function<void(std::string)>& answer) {
    if (!host.AnyBox())
        return answer(EncodeAnswer(kMgmtDialMobile, 0, kNoBox));
    // A mobile dial accepts either link, while an SMS below needs the app link.
    if (!host.AnyAppLink() && !host.AnyPhoneLink())
        return answer(EncodeAnswer(kMgmtDialMobile, 0, kNoPhone));
    if (number.empty())
        return answer(EncodeAnswer(kMgmtDialMobile, 0, u"操作失败，号码不能为空。"));
    if (!IsDialString(number))
        return answer(EncodeAnswer(kMgmtDialMobile, 0, kWrongNumberText));
    const CommandResult r = host.RequestDial(number, true);
    answer(EncodeAnswer(kMgmtDialMobile, r.ok ? 1 : 0, DialAnswerText(r, u"手机拨号成功。")));
}

bool ParseJson(const std::string& text, Json::Value& root) {
    try {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // A parse error comes back as false, and an exception from the reader is caught and turned
        // into false as well.
        return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

std::u16string TextOf(const Json::Value& v) {
    // In JsonCpp numbers and null also convert to strings, so a phone given as a number is read as
    // its digits and a missing member reads as "".
    return v.isConvertibleTo(Json::stringValue) ? U16(v.asString()) : std::u16string();
}

void Sms(const std::string& text, MgmtHost& host, const std::function<void(std::string)>& answer) {
    if (!host.AnyBox())
        return answer(EncodeAnswer(kMgmtSms, 0, kNoBox));
    if (!host.AnyAppLink())
        return answer(EncodeAnswer(kMgmtSms, 0, kNoPhone));
    if (text.empty())
        return answer(EncodeAnswer(kMgmtSms, 0, u"操作失败，数据不能为空。"));
    Json::Value root;
    if (!ParseJson(text, root))
        return;                     // not JSON: the management system gets no answer
    const Json::Value& doc = root;  // const access: a missing member reads as null
    std::vector<std::u16string> recipients;
    std::u16string content;
    if (doc.isObject()) {
        const Json::Value& list = doc["list"];
        if (list.isArray()) {
            // An element without a number is no recipient: it would be stored and sent as an
            // SMS to nobody, and counted as sent.
            for (const Json::Value& item : list) {
                std::u16string phone = item.isObject() ? TextOf(item["phone"]) : u"";
                if (!phone.empty())
                    recipients.push_back(std::move(phone));
            }
        }
        content = TextOf(doc["content"]);
    }
    if (content.empty())
        return answer(EncodeAnswer(kMgmtSms, 0, u"操作失败，发送内容不能为空。"));
    // Elements without a number are dropped before counting; zero or more than
    // kMaxSmsRecipientsPerSend get the same refusal.
    if (recipients.empty() || recipients.size() > static_cast<size_t>(kMaxSmsRecipientsPerSend)) {
        return answer(EncodeAnswer(kMgmtSms, 0, u"操作失败，一次发送人数不能超过20人。"));
    }
    // The success answer goes out before RequestSms runs, so it reports that the request was
    // taken, not that messages were sent; HangUp answers the same way.
    answer(EncodeAnswer(kMgmtSms, 1, u"发送短信成功。"));
    host.RequestSms(content, recipients);
}

void HangUp(MgmtHost& host, const std::function<void(std::string)>& answer) {
    if (!host.AnyBox())
        return answer(EncodeAnswer(kMgmtHangUp, 0, kNoBox));
    answer(EncodeAnswer(kMgmtHangUp, 1, u"挂机成功。"));
    host.RequestHangUp();
}

// A chunk whose first four bytes read as a type in the command range counts as the start of a new
// command.
bool StartsWithCommandType(std::string_view chunk) {
    if (chunk.size() < 4)
        return false;
    const int32_t type = ReadInt32(chunk);
    return type >= kMgmtDialFixed && type <= kMgmtHangUp;
}

bool StartsJsonObject(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

// True once the brackets of the object that starts `text` are balanced again; brackets inside
// strings (with their escapes) do not count. What is inside is for the JSON reader to judge.
bool JsonObjectEnds(std::string_view text) {
    // For {"a":"}"} the brace inside the string is skipped, and depth returns to 0 only at the
    // final brace.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // A closing bracket before any opening one also counts as an end, since depth drops to
            // -1.
            if (--depth <= 0)
                return true;
        }
    }
    return false;
}

}  // namespace

std::optional<MgmtCommand> ParseMgmtCommand(std::string_view chunk) {
    if (chunk.size() < 4)
        return std::nullopt;
    MgmtCommand c;
    c.type = ReadInt32(chunk);
    const std::string_view rest = chunk.substr(4);
    // The text stops at the first zero byte, or runs to the chunk's end when there is none.
    c.text = std::string(rest.substr(0, rest.find('\0')));
    return c;
}

std::optional<MgmtCommand> MgmtCommandReader::Feed(std::string_view chunk,
                                                   std::chrono::steady_clock::time_point now) {
    if (!pending_.empty()) {
        // A new command drops the pending one, and falls through to be parsed below as a fresh
        // chunk.
        if (StartsWithCommandType(chunk)) {
            spdlog::warn("mgmt: an SMS command whose text never ended was dropped");
            pending_.clear();
        } else if (now - since_ > kGatherTime) {
            // Its tail came too late: tail and command are dropped together.
            spdlog::warn("mgmt: an SMS command whose text came too slowly was dropped");
            pending_.clear();
            return std::nullopt;
        } else {
            // Only the bytes before a zero byte are appended; anything after it in this chunk is
            // discarded.
            const size_t zero = chunk.find('\0');
            pending_.append(chunk.substr(0, zero));
            if (pending_.size() > kMaxCommandBytes) {
                spdlog::warn("mgmt: an SMS command longer than {} bytes was dropped", kMaxCommandBytes);
                pending_.clear();
                return std::nullopt;
            }
            // substr(4) skips the type bytes so only the JSON is checked; with no zero byte and
            // brackets still open, the reader keeps waiting.
            if (zero == std::string_view::npos && !JsonObjectEnds(std::string_view(pending_).substr(4)))
                return std::nullopt;
            // The type is read from pending_'s first four bytes, which are those of the chunk that
            // started it.
            std::optional<MgmtCommand> command = ParseMgmtCommand(pending_);
            pending_.clear();
            return command;
        }
    }
    std::optional<MgmtCommand> command = ParseMgmtCommand(chunk);
    if (!command || command->type != kMgmtSms)
        return command;
    const bool textEnded = chunk.find('\0', 4) != std::string_view::npos;
    // Non-SMS commands and complete SMS commands return at once; only an SMS text that opens a
    // JSON object, has not closed it and has no zero byte is held.
    if (textEnded || !StartsJsonObject(command->text) || JsonObjectEnds(command->text))
        return command;
    // The whole chunk, type bytes included, is kept so that the joined text parses as one command;
    // since_ starts the gathering time.
    pending_ = std::string(chunk);
    since_ = now;
    return std::nullopt;
}

std::string EncodeInt32(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    std::string out(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

std::string EncodeAnswer(int32_t type, int32_t result, std::u16string_view message) {
    std::u16string quoted;
    quoted.reserve(message.size() + 2);
    quoted.append(u"\"").append(message).append(u"\"");
    // The message is wrapped in double quotes before it is converted to GBK; the two integers come
    // first.
    return EncodeInt32(type) + EncodeInt32(result) + Utf16ToGbk(quoted);
}

std::string EncodeMissedCall(std::u16string_view number) {
    // Push messages carry the number in UTF-8, unlike answers. A missed call puts the number right
    // after the type, and an incoming call puts one zero byte between them.
    return EncodeInt32(kPushMissedCall) + U8(number);
}

std::string EncodeIncomingCall(std::u16string_view number) {
    return EncodeInt32(kPushIncomingCall) + std::string(1, '\0') + U8(number);
}

void HandleMgmtCommand(const MgmtCommand& command, MgmtHost& host,
                       const std::function<void(std::string)>& answer) {
    switch (command.type) {
        case kMgmtDialFixed:
            spdlog::info("{}", command.text);
            spdlog::info("------------------>call tel");
            return DialFixed(U16(command.text), host, answer);
        case kMgmtDialMobile:
            spdlog::info("{}", command.text);
            spdlog::info("------------------>call mobile");
            return DialMobile(U16(command.text), host, answer);
        case kMgmtSms:
            return Sms(command.text, host, answer);
        case kMgmtHangUp:
            return HangUp(host, answer);
        default:
            return;  // other types are not ours
    }
}

}  // namespace tvk

/*
 * Parses the local API's SMS request JSON into an SmsRequest with jsoncpp. A parse failure or a
 * throwing reader gives none. Any parsed document yields a request whose numbers and content come
 * only from members that hold text.
 */
#include "localapi/sms_request.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>

#include "common/text.h"

namespace tvk {
namespace {

// Strings and integers become UTF-16 through their asString form, so the integer 13800138000 reads
// as "13800138000". Every other kind gives empty text, including the null of a missing member.
std::u16string TextOf(const Json::Value& v) {
    if (v.isString() || v.isIntegral())
        return Utf8ToUtf16Lossy(v.asString());
    return {};
}

}  // namespace

std::optional<SmsRequest> ReadSmsRequest(std::string_view json) {
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(json.data(), json.data() + json.size(), &root, nullptr))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // nested deeper than jsoncpp allows
    }
    SmsRequest request;
    const Json::Value& doc = root;  // const access: a missing member reads as null
    if (!doc.isObject())
        return request;
    if (const Json::Value& list = doc["list"]; list.isArray()) {
        for (const Json::Value& item : list) {
            // Non-object elements, and elements whose number is not text, give empty text and are
            // skipped, so numbers keeps list order with no empty entry.
            std::u16string number = item.isObject() ? TextOf(item["number"]) : u"";
            if (!number.empty())
                request.numbers.push_back(std::move(number));
        }
    }
    request.content = TextOf(doc["content"]);
    return request;
}

}  // namespace tvk

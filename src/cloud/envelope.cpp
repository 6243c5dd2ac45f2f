#include "cloud/envelope.h"

#include <json/reader.h>

#include <memory>

#include "cloud/cloud_limits.h"

namespace tvk {

std::optional<CloudEnvelope> ParseEnvelope(std::string_view reply) {
    const size_t brace = reply.find('{');
    if (brace == std::string_view::npos)
        return std::nullopt;
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        builder["stackLimit"] = cloud_limits::kMaxJsonDepth;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        const char* begin = reply.data() + brace;
        if (!reader->parse(begin, reply.data() + reply.size(), &root, &errors) || !root.isObject())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // nested deeper than kMaxJsonDepth
    }
    CloudEnvelope e;
    const Json::Value& code = root["code"];
    // A code that is not a number in the int range is no success (asInt would throw).
    if (code.isInt())
        e.code = code.asInt();
    const Json::Value& msg = root["msg"];
    e.msg = msg.isString() ? msg.asString() : std::string();
    e.data = std::move(root["data"]);
    return e;
}

}  // namespace tvk

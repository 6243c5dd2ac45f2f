#pragma once
// The envelope of every reply of the cloud service: {"code": 1 on success, "msg": text, "data": payload}.
// Reading starts at the first "{", so a byte-order mark or a banner before it does no harm.
#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>

namespace tvk {

struct CloudEnvelope {
    int code = 0;
    std::string msg;  // UTF-8
    Json::Value data;
};

// Nothing when the reply holds no "{" or is not JSON from there on (the reply is then ignored).
std::optional<CloudEnvelope> ParseEnvelope(std::string_view reply);

}  // namespace tvk

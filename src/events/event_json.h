#pragma once
// Event payloads as one line of JSON (the stream sends each as one "data:" line; webhooks and
// MQTT send the same text). Non-ASCII text stays UTF-8.
#include <json/value.h>

#include <string>

namespace tvk {

std::string OneLineJson(const Json::Value& value);

}  // namespace tvk

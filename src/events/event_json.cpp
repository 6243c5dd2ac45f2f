#include "events/event_json.h"

#include <json/writer.h>

namespace tvk {

std::string OneLineJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    // A control character in a contact name is escaped by the writer, so the text never holds
    // a line break and stays one "data:" line.
    return Json::writeString(builder, value);
}

}  // namespace tvk

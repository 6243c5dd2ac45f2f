/*
 * Builds the {"code":N, "msg":"M"} action answer by hand, escaping the message byte by byte.
 */
#include "localapi/styled_json.h"

#include <cstdio>

namespace tvk {

std::string ActionAnswer(int code, std::string_view msgUtf8) {
    std::string out = "{\"code\":" + std::to_string(code) + ", \"msg\":\"";
    for (char c : msgUtf8) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out.append(buf);
        } else {
            out.push_back(c);
        }
    }
    out.append("\"}");
    return out;
}

}  // namespace tvk

#include "common/json_text.h"

#include <json/writer.h>

#include <cstdint>

#include "common/text.h"

namespace tvk {
namespace {

// Reads exactly four hexadecimal digits of either case at s[at]. It gives false when fewer than
// four remain or one is not a digit; "00e9" gives 0xE9.
bool ReadHex4(std::string_view s, size_t at, uint32_t& value) {
    if (at + 4 > s.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * 16 + d;
    }
    return true;
}

}  // namespace

std::string Utf8FromJsonEscapes(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
        // A backslash that is the last byte is copied as it is.
        if (json[i] != '\\' || i + 1 >= json.size()) {
            out.push_back(json[i]);
            continue;
        }
        uint32_t unit = 0;
        if (json[i + 1] != 'u' || !ReadHex4(json, i + 2, unit) || unit < 0x80) {
            out.append(json.substr(i, 2));  // an escape pair kept as written ("\\" stays "\\")
            ++i;
            continue;
        }
        size_t length = 6;
        uint32_t cp = unit;
        uint32_t low = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 11 < json.size() && json[i + 6] == '\\' &&
            json[i + 7] == 'u' && ReadHex4(json, i + 8, low) && low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            length = 12;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
        }
        AppendUtf8(out, cp);
        // length - 1 plus the loop's own increment steps past the whole escape.
        i += length - 1;
    }
    return out;
}

std::string StyledJson(const Json::Value& value) {
    // StyledWriter is deprecated in jsoncpp 1.9 but is the layout other programs parse.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    const std::string escaped = writer.write(value);
#pragma GCC diagnostic pop
    return Utf8FromJsonEscapes(escaped);
}

}  // namespace tvk

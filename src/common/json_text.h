#pragma once
// JSON texts laid out by jsoncpp's StyledWriter: members in ascending name order, one per line,
// three-blank indent, " : " between name and value, a final newline. StyledWriter escapes every
// non-ASCII character as \uXXXX (jsoncpp 1.9.5 has no switch for it there), while the programs
// that read these texts (other software on the local API, the cloud service) take the Chinese
// texts as UTF-8; StyledJson therefore turns those escapes back into UTF-8 and leaves every
// other escape as written.
#include <json/value.h>

#include <string>
#include <string_view>

namespace tvk {

std::string StyledJson(const Json::Value& value);

// \uXXXX escapes (surrogate pairs included) of characters from U+0080 up, written as UTF-8;
// escapes of ASCII characters ("\u0001", "\\", "\"") stay.
std::string Utf8FromJsonEscapes(std::string_view json);

}  // namespace tvk

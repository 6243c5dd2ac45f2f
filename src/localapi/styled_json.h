#pragma once
// The JSON texts of the local API answers.
//
// Feeds ("/api/status", "/api/incoming") are laid out by jsoncpp's StyledWriter: members in
// ascending name order, one per line, three-blank indent, " : " between name and value, a final
// newline. StyledWriter escapes every non-ASCII character as \uXXXX (jsoncpp 1.9.5 has no switch
// for it there), while other programs read the Chinese texts as UTF-8; StyledJson therefore
// turns those escapes back into UTF-8 and leaves every other escape as written.
#include <json/value.h>

#include <string>
#include <string_view>

namespace tvk {

std::string StyledJson(const Json::Value& value);

// \uXXXX escapes (surrogate pairs included) of characters from U+0080 up, written as UTF-8;
// escapes of ASCII characters ("\u0001", "\\", "\"") stay.
std::string Utf8FromJsonEscapes(std::string_view json);

// {"code":N, "msg":"M"}: one blank after the comma, no other blanks. The message is escaped
// for JSON ('"', '\\' and control characters), which leaves the program's own texts unchanged.
std::string ActionAnswer(int code, std::string_view msgUtf8);

}  // namespace tvk

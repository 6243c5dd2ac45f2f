#pragma once
// Base64 for pictures in vCards (RFC 4648; line breaks and blanks inside are skipped).
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

std::string Base64Text(std::string_view bytes);
// Nothing when a character is no base64 character.
std::optional<std::string> Base64Bytes(std::string_view text);

}  // namespace tvk

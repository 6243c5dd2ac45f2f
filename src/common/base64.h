#pragma once
// Base64 in its standard alphabet with "=" padding (RFC 4648), as webhook secrets and vCard
// pictures write it.
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

std::string Base64Encode(std::string_view bytes);

// The bytes of `text`. Blanks, tabs and line breaks between characters are skipped (vCards and
// mail fold long values). Nothing when any other character is outside the alphabet, or the
// padding is missing or misplaced.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace tvk

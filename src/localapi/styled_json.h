#pragma once
// The JSON texts of the local API answers.
//
// Feeds ("/api/status", "/api/incoming") are laid out by StyledJson (common/json_text.h).
#include <string>
#include <string_view>

#include "common/json_text.h"

namespace tvk {

// {"code":N, "msg":"M"}: one blank after the comma, no other blanks. The message is escaped
// for JSON ('"', '\\' and control characters), which leaves the program's own texts unchanged.
std::string ActionAnswer(int code, std::string_view msgUtf8);

}  // namespace tvk

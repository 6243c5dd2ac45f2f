#pragma once
// UTF-8 for the texts of the workbook formats (.xlsx escapes, .xls UTF-16 strings). The
// program's own conversions live in common/text.h, which this layer may not use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvk::utf8 {

// Appends a code point (a lone surrogate is the caller's to replace first).
void Append(std::string& out, uint32_t codePoint);
// UTF-16 code units as UTF-8; half of a surrogate pair on its own becomes U+FFFD.
void AppendUtf16(std::string& out, std::u16string_view units);
// UTF-16 code units of a UTF-8 text; nothing for text that is not UTF-8.
std::optional<std::u16string> ToUtf16(std::string_view text);

}  // namespace tvk::utf8

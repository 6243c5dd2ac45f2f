#pragma once
// The texts of an .xls (XLUnicodeString): a character count, a flags byte, the characters one
// byte or two (UTF-16) each, then rich-text runs and extended data, whose sizes come before the
// characters and which are passed over.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tvk::biff {

struct StringRead {
    std::string text;  // UTF-8
    size_t end = 0;    // where the string ends in the data
};

// The string at `at` of `data`, with a 16-bit count when `wideCount`, else an 8-bit one. Nothing
// when it runs past the data. Half of a surrogate pair on its own becomes U+FFFD.
std::optional<StringRead> ReadUnicodeString(std::string_view data, size_t at, bool wideCount);

}  // namespace tvk::biff

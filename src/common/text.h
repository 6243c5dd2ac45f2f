#pragma once
// Text conversions. Core text is UTF-16 (lengths, cuts and the name index count UTF-16 code
// units); UTF-8 at the edges (SQLite, JSON, HTTP, file names); GBK only on the management link.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tvk {

inline constexpr const char* kInvalidUtf8 = "Invalid UTF-8 sequence.";

// Strict decoding: overlong forms, surrogates encoded in UTF-8, code points above U+10FFFF and
// truncated sequences are all "Invalid UTF-8 sequence.".
Result<std::u16string> Utf8ToUtf16(std::string_view utf8);

// Decoding for texts that must always yield something (log lines, file names read back):
// every invalid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16Lossy(std::string_view utf8);

// Encoding never fails: a lone surrogate becomes U+FFFD, as the system conversion does.
std::string Utf16ToUtf8(std::u16string_view utf16);
// Appends the code point `cp` (a scalar value, no surrogate) to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// GBK (code page 936) through iconv. Characters GBK cannot hold become "?".
std::string Utf16ToGbk(std::u16string_view utf16);
Result<std::u16string> GbkToUtf16(std::string_view gbk);

// Short spelling for the many places that turn a UTF-16 text into UTF-8 for a library call.
inline std::string U8(std::u16string_view s) {
    return Utf16ToUtf8(s);
}
// UTF-16 from a UTF-8 literal or text known to be valid (invalid bytes become U+FFFD).
inline std::u16string U16(std::string_view s) {
    return Utf8ToUtf16Lossy(s);
}

// Every occurrence of `from` replaced by `to`, scanning left to right without overlaps.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

bool StartsWith(std::u16string_view text, std::u16string_view prefix);

// The value of one hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// Decimal text of an integer in UTF-16 ("%d").
std::u16string ToU16(int64_t value);

// The integer at the start of a text, as C's atoll reads it: leading blanks, an optional sign,
// then digits up to the first non-digit ("1700000000abc" -> 1700000000, "" -> 0). Digits beyond
// what 64 bits hold are ignored.
long long LeadingInteger(std::u16string_view text);

}  // namespace tvk

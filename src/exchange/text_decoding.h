#pragma once
// The text of a contact file whose encoding nobody declared: a BOM says it (UTF-8, UTF-16),
// else text that is valid UTF-8 is UTF-8, else it is GBK (what Chinese Windows programs write).
#include <string>
#include <string_view>

#include "common/result.h"

namespace tvk {

enum class TextEncoding { kUtf8, kUtf8Bom, kUtf16, kGbk };

const char* EncodingName(TextEncoding encoding);

struct DecodedText {
    std::u16string text;
    TextEncoding encoding = TextEncoding::kUtf8;
};

// Fails only when the bytes are neither UTF-8 nor GBK.
Result<DecodedText> DecodeContactText(std::string_view bytes);

// Text in a declared charset (a vCard's CHARSET=): UTF-8, GBK/GB2312/GB18030; anything else is
// taken as UTF-8 when valid. Invalid bytes become U+FFFD rather than losing the rest.
std::u16string DecodeCharset(std::string_view bytes, std::string_view charset);

}  // namespace tvk
